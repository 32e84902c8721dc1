"""Wire codec of the Vyrex device protocol as a device sees it.

Every datagram starts with a 12-byte little-endian header (magic, header
version, message type, sequence number). This module decodes the requests a
controller sends and encodes the replies a device sends back. It is written
from the protocol's wire tables only; it shares no code with the controller
side, so that a misreading on one side cannot hide one on the other.

Decoders never read past the datagram: a field that is missing reads as 0,
exactly as the controller's own parsers treat short datagrams.
"""

import struct

UDP_PORT = 6038
MAGIC = 0x4ADC0104
HEADER_VERSION = 1
RDM_HEADER_VERSION = 3
HEADER_SIZE = 12
_HEADER = struct.Struct("<IHHI")

# Message types (16-bit type field of the header).
DISCOVERY = 0x0001
DISCOVERY_REPLY = 0x0002
SET_IP = 0x0003
SET_UNIVERSE = 0x0005
SET_ID_STRING = 0x0006
DISCOVER_PORTS = 0x000A
DISCOVER_PORTS_REPLY = 0x000B
DISCOVERY_REPLY_V3 = 0x000F
DMX_OUT = 0x0101
ACK = 0x0102
SET = 0x0103
GET = 0x0105
GET_REPLY = 0x0106
PORT_OUT = 0x0108
PORT_OUT_SYNC = 0x0109
BLINK_SCAN = 0x0201
BLINK_SCAN_SN_REPLY = 0x0202
EE_READ = 0x0203
EE_READ_REPLY = 0x0204
BLINK_SCAN_CA_REPLY = 0x0206
BLINK_SCAN2 = 0x0207
BLINK_SCAN2_REPLY = 0x0208
RDM_GET = 0x0303
RDM_GET_REPLY = 0x0304
RDM_SET = 0x0305
RDM_SET_REPLY = 0x0306

TYPE_NAMES = {
    DISCOVERY: "Discovery",
    DISCOVERY_REPLY: "DiscoveryReply",
    SET_IP: "SetIp",
    SET_UNIVERSE: "SetUniverse",
    SET_ID_STRING: "SetIdString",
    DISCOVER_PORTS: "DiscoverPorts",
    DISCOVER_PORTS_REPLY: "DiscoverPortsReply",
    DISCOVERY_REPLY_V3: "DiscoveryReplyV3",
    DMX_OUT: "DMXOut",
    ACK: "Ack",
    SET: "Set",
    GET: "Get",
    GET_REPLY: "GetReply",
    PORT_OUT: "PortOut",
    PORT_OUT_SYNC: "PortOutSync",
    BLINK_SCAN: "BlinkScan",
    BLINK_SCAN_SN_REPLY: "BlinkScanSNReply",
    EE_READ: "EERead",
    EE_READ_REPLY: "EEReadReply",
    BLINK_SCAN_CA_REPLY: "BlinkScanCAReply",
    BLINK_SCAN2: "BlinkScan2",
    BLINK_SCAN2_REPLY: "BlinkScan2Reply",
    RDM_GET: "RdmGet",
    RDM_GET_REPLY: "RdmGetReply",
    RDM_SET: "RdmSet",
    RDM_SET_REPLY: "RdmSetReply",
}

# Port type codes of the port-discovery reply.
PORT_DMX_OUT_BLINKSCAN = 1
PORT_DMX_OUT = 2
PORT_CA_OUT = 3
PORT_WVK = 4
PORT_RDM = 5
PORT_TYPE_NAMES = {
    "DMX Out Blinkscan": PORT_DMX_OUT_BLINKSCAN,
    "DMX Out": PORT_DMX_OUT,
    "CA Out": PORT_CA_OUT,
    "WVK": PORT_WVK,
    "RDM": PORT_RDM,
}

# Item types of the blink-scan-2 reply (one per kind of light).
ITEM_SERIAL = 1
ITEM_CA = 2
ITEM_WVK = 3
ITEM_RDM = 4
# The "length" byte of a head: bytes of the light's identity in the item.
ITEM_LENGTH = {ITEM_SERIAL: 4, ITEM_CA: 0, ITEM_WVK: 6, ITEM_RDM: 6}

BLINK_SCAN2_MORE = 1
BLINK_SCAN2_LAST = 0

# ANSI E1.20 RDM packet.
RDM_START_CODE = 0xCC
RDM_SUB_START_CODE = 0x01
RDM_FIXED_SIZE = 24
RDM_MAX_PDL = 231
GET_COMMAND = 0x20
GET_COMMAND_RESPONSE = 0x21
SET_COMMAND = 0x30
SET_COMMAND_RESPONSE = 0x31
RESPONSE_ACK = 0x00
RESPONSE_ACK_TIMER = 0x01
RESPONSE_NACK_REASON = 0x02
NACK_UNKNOWN_PID = 0x0000
NACK_FORMAT_ERROR = 0x0001
NACK_UNSUPPORTED_COMMAND_CLASS = 0x0005
NACK_WRITE_PROTECT = 0x0006


class Reader:
    """Little- or big-endian field reader over bytes; missing bytes read as 0."""

    def __init__(self, data, offset=0, big_endian=False):
        self._data = bytes(data)
        self._pos = offset
        self._order = ">" if big_endian else "<"

    def _take(self, size):
        chunk = self._data[self._pos:self._pos + size]
        self._pos += size
        if len(chunk) < size:
            # A field partly beyond the end reads as 0, like every later one.
            self._pos = len(self._data) + size
            return bytes(size)
        return chunk

    def u8(self):
        return self._take(1)[0]

    def u16(self):
        return struct.unpack(self._order + "H", self._take(2))[0]

    def u32(self):
        return struct.unpack(self._order + "I", self._take(4))[0]

    def raw(self, size):
        """Up to size bytes, fewer when the data ends first."""
        chunk = self._data[self._pos:self._pos + size]
        self._pos += size
        return chunk


class Header:
    """The 12-byte header every datagram starts with."""

    def __init__(self, magic, version, msg_type, sequence):
        self.magic = magic
        self.version = version
        self.type = msg_type
        self.sequence = sequence

    @classmethod
    def parse(cls, datagram):
        r = Reader(datagram)
        return cls(r.u32(), r.u16(), r.u16(), r.u32())


def pack_header(msg_type, sequence, version=HEADER_VERSION):
    return _HEADER.pack(MAGIC, version, msg_type, sequence & 0xFFFFFFFF)


def type_name(msg_type):
    return TYPE_NAMES.get(msg_type, "Unknown")


def body(datagram):
    return bytes(datagram[HEADER_SIZE:])


# Command frames: DMX data (type 0x0101) to universe 0xFFFFFFFF whose first
# data byte names the command. Body: temp IP (4), universe (4), start code.
COMMAND_UNIVERSE = 0xFFFFFFFF
START_ADVANCED_MODE = 0x7A
START_RESET = 0x82
START_EE_WRITE = 0x8B
START_HIGHLIGHT = 0xDE
# Fixed guard values a fixture checks: the advanced-mode entry payload and
# the checksum bias (sent as the second reset byte, and the value the
# EEPROM-write checksum bytes add up to).
ADVANCED_MODE_PAYLOAD = bytes.fromhex("41 44 56 4d 4f 44")
CHECKSUM_BIAS = 0xA5
EE_WRITE_PARAM_CODE = 0x03
# The word that opens the body of SetIp, SetIdString and SetUniverse.
CONFIG_GUARD = 0x5AC3E17B
ID_STRING_SIZE = 512


# ---------------------------------------------------------------- requests

def parse_blink_scan2(body_bytes):
    """BlinkScan2 body: port (0 asks for every port) and type."""
    r = Reader(body_bytes)
    return r.u8(), r.u8()


def parse_get(body_bytes):
    """Get body: the property token."""
    return Reader(body_bytes).u16()


def parse_ee_read(body_bytes):
    """EERead body: fixture serial (32 bits) and EEPROM address."""
    r = Reader(body_bytes)
    return r.u32(), r.u16()


def parse_set(body_bytes):
    """Set body: token, an unused 16-bit field, value."""
    r = Reader(body_bytes)
    token, _, value = r.u16(), r.u16(), r.u32()
    return token, value


def parse_dmx_out(body_bytes):
    """DMXOut body: port, flags, timer, universe, then the data to the end."""
    r = Reader(body_bytes)
    return r.u8(), r.u8(), r.u16(), r.u32(), bytes(body_bytes[8:])


def parse_port_out(body_bytes):
    """PortOut body: universe, port, pad, flags, length, start code, then
    `length` data bytes (fewer when the datagram ends first)."""
    r = Reader(body_bytes)
    universe, port, _, flags, length, start_code = r.u32(), r.u8(), r.u8(), r.u16(), r.u16(), r.u16()
    return universe, port, flags, length, start_code, r.raw(length)


def parse_ee_write(data):
    """EEPROM write after the 0x8B start code, big-endian: parameter code,
    checksum, address, count, serial, value; None when it is short or its
    checksum does not add up to the bias."""
    if len(data) < 11:
        return None
    param, checksum, address, count, serial, value = struct.unpack(">BBHHIB", data[:11])
    if param != EE_WRITE_PARAM_CODE or sum(data[:11]) & 0xFF != CHECKSUM_BIAS:
        return None
    return address, count, serial, value


def parse_config_write(body_bytes):
    """SetIp, SetIdString and SetUniverse open with the guard word; the rest
    of the body, or None without the guard."""
    if Reader(body_bytes).u32() != CONFIG_GUARD:
        return None
    return bytes(body_bytes[4:])


# ----------------------------------------------------------------- replies

def _text_field(text):
    return text.encode("latin-1", errors="replace") + b"\0"


def _ip_bytes(address):
    parts = [int(p) for p in address.split(".")]
    return bytes(parts)


def discovery_reply(sequence, reply_version, address, mac, protocol_version,
                    serial, universe, version_text, name):
    """Discovery reply, plain (32-bit serial) or version 3 (64-bit serial).

    Body: address, MAC, protocol version, serial, universe, then the
    firmware version text and the name, each ended by a zero byte.
    """
    if reply_version == 3:
        msg_type = DISCOVERY_REPLY_V3
        serial_field = struct.pack("<Q", serial & 0xFFFFFFFFFFFFFFFF)
    else:
        msg_type = DISCOVERY_REPLY
        serial_field = struct.pack("<I", serial & 0xFFFFFFFF)
    fixed = (_ip_bytes(address) + bytes(mac)
             + struct.pack("<H", protocol_version) + serial_field
             + struct.pack("<I", universe))
    return (pack_header(msg_type, sequence) + fixed
            + _text_field(version_text) + _text_field(name))


def discover_ports_reply(sequence, ports):
    """Port list: count, two unused fields, then 8 bytes per (number, type)."""
    out = pack_header(DISCOVER_PORTS_REPLY, sequence)
    out += struct.pack("<BBH", len(ports), 0, 0)
    for number, port_type in ports:
        out += struct.pack("<BBHI", number, port_type, 0, 0)
    return out


def blink_scan_sn_reply(sequence, serial):
    return pack_header(BLINK_SCAN_SN_REPLY, sequence) + struct.pack("<I", serial & 0xFFFFFFFF)


def blink_scan_ca_reply(sequence, counts):
    c = (list(counts) + [0, 0, 0, 0])[:4]
    return pack_header(BLINK_SCAN_CA_REPLY, sequence) + bytes(c)


def blink_scan2_head(port, item_type):
    return struct.pack("<BBBB", port & 0xFF, item_type, ITEM_LENGTH.get(item_type, 0), 0)


def blink_scan2_item(item_type, serial=0, location=0, nodes=1):
    """One item; serials of WVK and RDM lights are 48 bits, low part first."""
    if item_type == ITEM_SERIAL:
        return struct.pack("<I", serial & 0xFFFFFFFF)
    if item_type == ITEM_CA:
        return struct.pack("<I", nodes & 0xFFFFFFFF)
    low, high = serial & 0xFFFFFFFF, (serial >> 32) & 0xFFFF
    if item_type == ITEM_WVK:
        return struct.pack("<HIH", location & 0xFFFF, low, high)
    if item_type == ITEM_RDM:
        return struct.pack("<IH", low, high)
    return b""


def blink_scan2_reply(sequence, more, entry_count, payload):
    """payload = the first head followed by the items (CA items after the
    first carry their own head)."""
    flag = BLINK_SCAN2_MORE if more else BLINK_SCAN2_LAST
    return (pack_header(BLINK_SCAN2_REPLY, sequence)
            + struct.pack("<BBH", entry_count, flag, 0) + payload)


def get_reply(sequence, token, value):
    return pack_header(GET_REPLY, sequence) + struct.pack("<HHI", token, 0, value & 0xFFFFFFFF)


def ee_read_reply(sequence, serial, address, value):
    return pack_header(EE_READ_REPLY, sequence) + struct.pack(
        "<IHBB", serial & 0xFFFFFFFF, address, value & 0xFF, 0)


# --------------------------------------------------------------------- RDM

def rdm_checksum(packet_without_checksum):
    return sum(packet_without_checksum) & 0xFFFF


class RdmPacket:
    """One E1.20 packet; every multi-byte field big-endian."""

    def __init__(self):
        self.destination = 0      # 48-bit UID: manufacturer << 32 | device
        self.source = 0
        self.transaction = 0
        self.port_or_response = 0
        self.message_count = 0
        self.sub_device = 0
        self.command_class = 0
        self.pid = 0
        self.data = b""
        self.checksum = 0
        self.checksum_ok = False
        self.start_ok = False

    @classmethod
    def parse(cls, packet):
        """Parses a packet; checksum_ok and start_ok tell whether to trust it."""
        p = cls()
        r = Reader(packet, big_endian=True)
        start, sub_start, length = r.u8(), r.u8(), r.u8()
        p.destination = (r.u16() << 32) | r.u32()
        p.source = (r.u16() << 32) | r.u32()
        p.transaction = r.u8()
        p.port_or_response = r.u8()
        p.message_count = r.u8()
        p.sub_device = r.u16()
        p.command_class = r.u8()
        p.pid = r.u16()
        pdl = r.u8()
        p.data = r.raw(pdl)
        p.checksum = r.u16()
        covered = packet[:RDM_FIXED_SIZE + pdl]
        p.start_ok = (start == RDM_START_CODE and sub_start == RDM_SUB_START_CODE
                      and length == RDM_FIXED_SIZE + pdl
                      and len(p.data) == pdl and len(packet) >= RDM_FIXED_SIZE + pdl + 2)
        p.checksum_ok = p.start_ok and rdm_checksum(covered) == p.checksum
        return p

    def pack(self, corrupt_checksum=False):
        data = bytes(self.data[:RDM_MAX_PDL])
        head = struct.pack(
            ">BBBHIHIBBBHBHB",
            RDM_START_CODE, RDM_SUB_START_CODE, RDM_FIXED_SIZE + len(data),
            (self.destination >> 32) & 0xFFFF, self.destination & 0xFFFFFFFF,
            (self.source >> 32) & 0xFFFF, self.source & 0xFFFFFFFF,
            self.transaction & 0xFF, self.port_or_response & 0xFF,
            self.message_count & 0xFF, self.sub_device & 0xFFFF,
            self.command_class & 0xFF, self.pid & 0xFFFF, len(data)) + data
        checksum = rdm_checksum(head)
        if corrupt_checksum:
            checksum = (checksum + 1) & 0xFFFF
        return head + struct.pack(">H", checksum)


def rdm_response(request, responder_uid, response_type, data):
    """The response packet to a request: addresses swapped, same transaction,
    PID and sub-device, command class + 1."""
    p = RdmPacket()
    p.destination = request.source
    p.source = responder_uid
    p.transaction = request.transaction
    p.port_or_response = response_type
    p.sub_device = request.sub_device
    p.command_class = request.command_class + 1
    p.pid = request.pid
    p.data = data
    return p


def rdm_reply(sequence, reply_type, packet_bytes):
    return pack_header(reply_type, sequence, RDM_HEADER_VERSION) + packet_bytes


def uid_text(uid):
    return "%04X%08X" % ((uid >> 32) & 0xFFFF, uid & 0xFFFFFFFF)
