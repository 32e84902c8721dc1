"""A supply's TFTP receiver on UDP port 69, as the firmware upload meets it.

Written from RFC 1350: a write request (opcode 2: file name and mode, each
ended by a zero byte) is acknowledged with block 0; data packets (opcode 3,
block number, up to 512 bytes) are acknowledged one by one (opcode 4, block
number). The device answers from port 69 itself (it keeps no separate
transfer port), to the address and port the packet came from. A block that
repeats the previous one is acknowledged again; a block out of order is
ignored; data without a write request gets an ERROR (opcode 5).

A transfer ends with a block shorter than 512 bytes, or, since the upload
sends no empty block after a file of whole blocks, when no data came for
"idle_ms". The supply then "restarts": after "restart_ms" its discovery
replies carry "new_version_text".

Configuration, the supply's "tftp" object:
  {"new_version_text": "Build 12\\nV196867", "restart_ms": 1000,
   "idle_ms": 1000, "silent": false, "save_to": "FILE", "pcap": "FILE",
   "duplicate_ack": 2, "error_at_block": 3, "error_code": 3,
   "error_message": "Disk full", "block_counts_to": "FILE"}
"silent" receives (and records) but never answers; "save_to" receives the
bytes of the current transfer after every accepted block; "pcap" gets every
TFTP datagram received or sent, as raw IPv4/UDP packets (link type 101).
Faults and records for the sender's tests: "duplicate_ack" sends the
acknowledgement of that block twice (a duplicated datagram on the way);
"error_at_block" answers that data block with an ERROR packet of
"error_code" and "error_message" and ends the transfer; "block_counts_to"
receives, after every data packet, a JSON object of how many times each
block number arrived.
"""

import json
import socket
import struct
import time

OP_WRQ = 2
OP_DATA = 3
OP_ACK = 4
OP_ERROR = 5
BLOCK_SIZE = 512
PORT = 69
ERROR_UNKNOWN_TID = 5
ERROR_ILLEGAL_OPERATION = 4
RECV_BUFFER = 65535

KEYS = {"new_version_text", "restart_ms", "idle_ms", "silent", "save_to", "pcap", "duplicate_ack",
        "error_at_block", "error_code", "error_message", "block_counts_to"}
DEFAULT_ERROR_CODE = 3
DEFAULT_ERROR_MESSAGE = "Disk full or allocation exceeded"
DEFAULT_RESTART_MS = 1000
DEFAULT_IDLE_MS = 1000

PCAP_MAGIC = 0xA1B2C3D4
PCAP_LINKTYPE_RAW = 101
PCAP_SNAPLEN = 65535


class TftpConfig:
    """The checked "tftp" object of a supply."""

    def __init__(self, obj, where, error_type, parse_int, parse_bool):
        if not isinstance(obj, dict):
            raise error_type("%s must be a JSON object" % where)
        unknown = sorted(set(obj) - KEYS)
        if unknown:
            raise error_type("%s: unknown key(s) %s" % (where, ", ".join(unknown)))
        if "new_version_text" not in obj:
            raise error_type("%s: needs new_version_text" % where)
        self.new_version_text = str(obj["new_version_text"])
        self.restart_ms = parse_int(obj.get("restart_ms", DEFAULT_RESTART_MS), where + ".restart_ms")
        self.idle_ms = parse_int(obj.get("idle_ms", DEFAULT_IDLE_MS), where + ".idle_ms")
        self.silent = parse_bool(obj.get("silent", False), where + ".silent")
        self.save_to = obj.get("save_to")
        self.pcap = obj.get("pcap")
        self.duplicate_ack = optional_block(obj, "duplicate_ack", where, parse_int)
        self.error_at_block = optional_block(obj, "error_at_block", where, parse_int)
        self.error_code = parse_int(obj.get("error_code", DEFAULT_ERROR_CODE), where + ".error_code")
        self.error_message = str(obj.get("error_message", DEFAULT_ERROR_MESSAGE))
        self.block_counts_to = obj.get("block_counts_to")


def optional_block(obj, key, where, parse_int):
    """A block number the configuration may name, or None."""
    return parse_int(obj[key], where + "." + key) if key in obj else None


def ack(block):
    return struct.pack(">HH", OP_ACK, block)


def error(code, message):
    return struct.pack(">HH", OP_ERROR, code) + message.encode("ascii") + b"\0"


def parse_write_request(packet):
    """(file name, mode) of a write request, or None when it is malformed."""
    parts = packet[2:].split(b"\0")
    if len(parts) < 3 or not parts[0] or not parts[1]:
        return None
    return parts[0].decode("latin-1"), parts[1].decode("latin-1").lower()


class PcapWriter:
    """Raw IPv4/UDP packets in a classic pcap file, flushed per packet."""

    def __init__(self, path):
        self._file = open(path, "wb")
        self._file.write(struct.pack("<IHHiIII", PCAP_MAGIC, 2, 4, 0, 0, PCAP_SNAPLEN, PCAP_LINKTYPE_RAW))
        self._file.flush()
        self._id = 0

    def write(self, source, destination, payload):
        self._id = (self._id + 1) & 0xFFFF
        udp_length = 8 + len(payload)
        udp = struct.pack(">HHHH", source[1], destination[1], udp_length, 0) + payload
        header = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + udp_length, self._id, 0, 64,
                             socket.IPPROTO_UDP, 0, socket.inet_aton(source[0]),
                             socket.inet_aton(destination[0]))
        header = header[:10] + struct.pack(">H", ip_checksum(header)) + header[12:]
        packet = header + udp
        now = time.time()
        self._file.write(struct.pack("<IIII", int(now), int((now % 1) * 1e6), len(packet), len(packet)))
        self._file.write(packet)
        self._file.flush()

    def close(self):
        self._file.close()


def ip_checksum(header):
    total = sum(struct.unpack(">10H", header))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


class TftpStandIn:
    """The TFTP receiver of one supply; `model` is its SupplyModel."""

    def __init__(self, model, config):
        self.model = model
        self.config = config
        self.sock = None
        self.pcap = PcapWriter(config.pcap) if config.pcap else None
        self._peer = None          # (address, port) of the running transfer
        self._expected = 1         # next block number
        self._data = bytearray()
        self._idle_deadline = None
        self._restart_deadline = None
        self._block_counts = {}    # block number -> data packets received

    def open(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.setblocking(False)
        try:
            s.bind((self.model.address, PORT))
        except OSError:
            s.close()
            raise
        self.sock = s

    def close(self):
        if self.sock is not None:
            self.sock.close()
        if self.pcap is not None:
            self.pcap.close()

    def deadline(self):
        """The monotonic time of the next timed step, or None."""
        times = [t for t in (self._idle_deadline, self._restart_deadline) if t is not None]
        return min(times) if times else None

    def poll(self, now):
        if self._idle_deadline is not None and now >= self._idle_deadline:
            self._finish(now)
        if self._restart_deadline is not None and now >= self._restart_deadline:
            self._restart_deadline = None
            self.model.config.version_text = self.config.new_version_text

    def receive(self, in_lab):
        try:
            packet, source = self.sock.recvfrom(RECV_BUFFER)
        except OSError:
            return
        if not in_lab(source[0]):
            return
        if self.pcap is not None:
            self.pcap.write(source, (self.model.address, PORT), packet)
        if len(packet) < 2:
            return
        opcode = struct.unpack(">H", packet[:2])[0]
        if opcode == OP_WRQ:
            self._write_request(packet, source)
        elif opcode == OP_DATA and len(packet) >= 4:
            self._data_block(packet, source)

    def _send(self, payload, destination):
        if self.config.silent:
            return
        try:
            self.sock.sendto(payload, destination)
        except OSError:
            return
        if self.pcap is not None:
            self.pcap.write((self.model.address, PORT), destination, payload)

    def _write_request(self, packet, source):
        request = parse_write_request(packet)
        if request is None:
            self._send(error(ERROR_ILLEGAL_OPERATION, "malformed request"), source)
            return
        self._peer = source
        self._expected = 1
        self._data = bytearray()
        self._idle_deadline = None
        self._save()
        self._send(ack(0), source)

    def _data_block(self, packet, source):
        if source != self._peer:
            self._send(error(ERROR_UNKNOWN_TID, "no transfer"), source)
            return
        block = struct.unpack(">H", packet[2:4])[0]
        payload = packet[4:]
        self._count(block)
        if block == self.config.error_at_block:
            self._send(error(self.config.error_code, self.config.error_message), source)
            self._peer = None
            self._idle_deadline = None
            return
        if block == self._expected:
            self._data += payload
            self._expected = (self._expected + 1) & 0xFFFF
            self._save()
            self._send(ack(block), source)
            if block == self.config.duplicate_ack:
                self._send(ack(block), source)
            now = time.monotonic()
            if len(payload) < BLOCK_SIZE:
                self._finish(now)
            else:
                self._idle_deadline = now + self.config.idle_ms / 1000.0
        elif block == (self._expected - 1) & 0xFFFF:
            self._send(ack(block), source)

    def _count(self, block):
        self._block_counts[block] = self._block_counts.get(block, 0) + 1
        if self.config.block_counts_to:
            with open(self.config.block_counts_to, "w") as f:
                json.dump({str(k): v for k, v in sorted(self._block_counts.items())}, f)

    def _save(self):
        if self.config.save_to:
            with open(self.config.save_to, "wb") as f:
                f.write(self._data)

    def _finish(self, now):
        self._idle_deadline = None
        self._peer = None
        if self._data:
            self._restart_deadline = now + self.config.restart_ms / 1000.0
