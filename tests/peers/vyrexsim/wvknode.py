"""A supply acting as a Wvk node: the RDM boot-load dialogue of its targets.

The node answers, on its own UID, the boot-load sets and gets a controller
sends to update the lights behind it (its "wvk" and "rdm" lights are the
targets it knows):
- SET 0xF008 boot-load entry: the data must be the 4-letter entry word
  (else NACK 0); a second entry gets NACK 4. ACK without data.
- SET 0xF000 serial list: chunk index, count, 6 bytes per serial. Outside
  boot-load mode NACK 4; a count outside 1..38, a length that does not fit or
  a chunk out of order NACK 6; a serial that is not one of its targets NACK 9.
  ACK with the number of serials it now holds (8 bits); it takes only the
  first "accept_at_most" serials of a packet.
- SET 0xF003 image description (image length, CRC-16/XMODEM, version, SFT
  number: four 64-bit values): NACK 1 unless 32 bytes, NACK 4 before a serial
  list. ACK with its flash block size (16 bits).
- SET 0xF004 image block (index, length, bytes): NACK 4 before the image
  description; NACK 6 for an index out of order, a length that does not match,
  a block crossing a flash block, or more data than the image holds. ACK with
  the block index (16 bits) and the hold time in ms (32 bits).
- SET 0xF006 update begin: NACK 4 before the whole image arrived, NACK 2 when
  its CRC differs from the description's. ACK with the wait in units of
  100 ms (0xFFFF: none). The targets then report the new SFT number and
  version (PID 0x80C0) unless listed in "keep_old".
- GET 0xF007 boot-load status: total, current, 8 unused bytes, status (1 busy,
  2 done); "status_polls" answers are busy before the done one.
- GET 0x8204 device mode: 1 while the node is busy ("busy_modes" answers
  after the update), then "final_mode".
Other PIDs go to the supply's own RDM table.

Configuration, the supply's "wvk" object (every key optional):
  {"flash_block_size": 1000, "hold_ms": 0, "begin_wait": 65535,
   "status_polls": 1, "busy_modes": 0, "final_mode": 0, "variant": 1,
   "accept_at_most": 38,
   "nack": {"0xF003": 6}, "silent": ["0xF004"], "keep_old": ["7A5140000002"],
   "report_to": "FILE"}
"nack" answers a PID with NACK_REASON and that code, "silent" never answers a
PID. "report_to" receives, as JSON after every accepted step, the serial
count of each list packet, the length of each image block and the image
description.
"""

import json
import struct

from . import wire

ENTRY = 0xF008
SERIAL_LIST = 0xF000
IMAGE_INFO = 0xF003
IMAGE_FILE = 0xF004
UPDATE_BEGIN = 0xF006
STATUS = 0xF007
DEVICE_MODE = 0x8204
SFT_VERSION = 0x80C0
NODE_PIDS = {ENTRY, SERIAL_LIST, IMAGE_INFO, IMAGE_FILE, UPDATE_BEGIN, STATUS, DEVICE_MODE}

ENTRY_WORD = b"WVBL"
MAX_SERIALS_PER_PACKET = 38
IMAGE_INFO_SIZE = 32
STATUS_BUSY = 1
STATUS_DONE = 2
MODE_BUSY = 1

# Error codes of the node.
ERROR_MAGIC = 0
ERROR_PAYLOAD_SIZE = 1
ERROR_WRITE = 2
ERROR_SEQUENCE = 4
ERROR_SIZE = 6
ERROR_UNKNOWN_SERIAL = 9

KEYS = {"flash_block_size", "hold_ms", "begin_wait", "status_polls", "busy_modes",
        "final_mode", "variant", "nack", "silent", "keep_old", "report_to", "accept_at_most"}


def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


class WvkConfig:
    """The checked "wvk" object of a supply."""

    def __init__(self, obj, where, error_type, parse_int, parse_serial):
        if not isinstance(obj, dict):
            raise error_type("%s must be a JSON object" % where)
        unknown = sorted(set(obj) - KEYS)
        if unknown:
            raise error_type("%s: unknown key(s) %s" % (where, ", ".join(unknown)))
        self.flash_block_size = parse_int(obj.get("flash_block_size", 1000), where + ".flash_block_size", 0, 0xFFFF)
        self.hold_ms = parse_int(obj.get("hold_ms", 0), where + ".hold_ms", 0, 0x7FFFFFFF)
        self.begin_wait = parse_int(obj.get("begin_wait", 0xFFFF), where + ".begin_wait", 0, 0xFFFF)
        self.status_polls = parse_int(obj.get("status_polls", 1), where + ".status_polls")
        self.busy_modes = parse_int(obj.get("busy_modes", 0), where + ".busy_modes")
        self.final_mode = parse_int(obj.get("final_mode", 0), where + ".final_mode", 0, 0xFF)
        self.variant = parse_int(obj.get("variant", 1), where + ".variant", 0, 0xFF)
        self.accept_at_most = parse_int(obj.get("accept_at_most", MAX_SERIALS_PER_PACKET),
                                        where + ".accept_at_most", 0, MAX_SERIALS_PER_PACKET)
        nack = obj.get("nack", {})
        if not isinstance(nack, dict):
            raise error_type("%s.nack must be a JSON object of PID: code" % where)
        self.nack = {parse_int(k, where + ".nack", 0, 0xFFFF): parse_int(v, where + ".nack", 0, 0xFFFF)
                     for k, v in nack.items()}
        silent = obj.get("silent", [])
        if not isinstance(silent, list):
            raise error_type("%s.silent must be a list of PIDs" % where)
        self.silent = {parse_int(p, where + ".silent", 0, 0xFFFF) for p in silent}
        keep = obj.get("keep_old", [])
        if not isinstance(keep, list):
            raise error_type("%s.keep_old must be a list of serials" % where)
        self.keep_old = {parse_serial(s, where + ".keep_old", 48) for s in keep}
        self.report_to = obj.get("report_to")


class WvkNode:
    """The boot-load side of one supply; takes the place of its RDM responder
    and hands every other PID on to it."""

    def __init__(self, model, config, responder, parameter_type):
        self.model = model
        self.config = config
        self.uid = model.config.uid
        self.responder = responder
        self.parameter_type = parameter_type
        self.targets = {l.uid for l in model.lights() if l.kind in (wire.ITEM_WVK, wire.ITEM_RDM)}
        self.in_bootload = False
        self.serials = []
        self.packets = []
        self.info = None
        self.image = b""
        self.blocks = []
        self.begun = False
        self.polls = 0
        self.modes = 0

    def answer(self, request):
        """(response type, data), or None to stay silent."""
        if request.pid in self.config.silent:
            return None
        if request.pid not in NODE_PIDS:
            if self.responder is None:
                return wire.RESPONSE_NACK_REASON, wire.NACK_UNKNOWN_PID.to_bytes(2, "big")
            return self.responder.answer(request)
        if request.pid in self.config.nack:
            return wire.RESPONSE_NACK_REASON, self.config.nack[request.pid].to_bytes(2, "big")
        handler = {ENTRY: self._entry, SERIAL_LIST: self._serial_list, IMAGE_INFO: self._image_info,
                   IMAGE_FILE: self._image_file, UPDATE_BEGIN: self._update_begin,
                   STATUS: self._status, DEVICE_MODE: self._device_mode}[request.pid]
        result = handler(bytes(request.data))
        self._report()
        return result

    @staticmethod
    def _ack(data=b""):
        return wire.RESPONSE_ACK, data

    @staticmethod
    def _nack(code):
        return wire.RESPONSE_NACK_REASON, code.to_bytes(2, "big")

    def _entry(self, data):
        if data != ENTRY_WORD:
            return self._nack(ERROR_MAGIC)
        if self.in_bootload:
            return self._nack(ERROR_SEQUENCE)
        self.in_bootload = True
        return self._ack()

    def _serial_list(self, data):
        if not self.in_bootload or self.info is not None:
            return self._nack(ERROR_SEQUENCE)
        if len(data) < 2:
            return self._nack(ERROR_SIZE)
        chunk, count = data[0], data[1]
        if not 1 <= count <= MAX_SERIALS_PER_PACKET or len(data) != 2 + 6 * count \
                or chunk != len(self.packets) % 256:
            return self._nack(ERROR_SIZE)
        serials = []
        for i in range(count):
            high, low = struct.unpack(">HI", data[2 + 6 * i:8 + 6 * i])
            serials.append((high << 32) | low)
        if any(s not in self.targets for s in serials):
            return self._nack(ERROR_UNKNOWN_SERIAL)
        self.serials += serials[:self.config.accept_at_most]
        self.packets.append(count)
        return self._ack(bytes([len(self.serials) & 0xFF]))

    def _image_info(self, data):
        if len(data) != IMAGE_INFO_SIZE:
            return self._nack(ERROR_PAYLOAD_SIZE)
        if not self.in_bootload or self.info is not None:
            return self._nack(ERROR_SEQUENCE)
        length, crc, version, sft = struct.unpack(">QQQQ", data)
        self.info = {"length": length, "crc": crc, "version": version, "sft": sft}
        return self._ack(struct.pack(">H", self.config.flash_block_size))

    def _image_file(self, data):
        if self.info is None or self.begun:
            return self._nack(ERROR_SEQUENCE)
        if len(data) < 3:
            return self._nack(ERROR_SIZE)
        index, length = struct.unpack(">HB", data[:3])
        block = data[3:]
        size = self.config.flash_block_size
        offset = len(self.image) % size if size else 0
        if index != len(self.blocks) % 0x10000 or length != len(block) or not size \
                or offset + length > size or len(self.image) + length > self.info["length"]:
            return self._nack(ERROR_SIZE)
        self.image += block
        self.blocks.append(length)
        return self._ack(struct.pack(">Hi", index, self.config.hold_ms))

    def _update_begin(self, data):
        if self.info is None or self.begun or len(self.image) != self.info["length"]:
            return self._nack(ERROR_SEQUENCE)
        if crc16_xmodem(self.image) != self.info["crc"]:
            return self._nack(ERROR_WRITE)
        self.begun = True
        value = struct.pack(">HBB", self.info["sft"] & 0xFFFF, self.config.variant, self.info["version"] & 0xFF)
        for serial in self.serials:
            responder = self.model.responders.get(serial)
            if responder is None or serial in self.config.keep_old:
                continue
            responder.table[SFT_VERSION] = self.parameter_type(value)
        return self._ack(struct.pack(">H", self.config.begin_wait))

    def _status(self, data):
        total = len(self.serials) & 0xFF
        if not self.begun:
            return self._ack(struct.pack(">BB", total, 0) + bytes(8) + bytes([0]))
        self.polls += 1
        if self.polls <= self.config.status_polls:
            current = total * self.polls // (self.config.status_polls + 1)
            return self._ack(struct.pack(">BB", total, current) + bytes(8) + bytes([STATUS_BUSY]))
        return self._ack(struct.pack(">BB", total, total) + bytes(8) + bytes([STATUS_DONE]))

    def _device_mode(self, data):
        if self.begun and self.modes < self.config.busy_modes:
            self.modes += 1
            return self._ack(bytes([MODE_BUSY]))
        return self._ack(bytes([self.config.final_mode]))

    def _report(self):
        if not self.config.report_to:
            return
        report = {"packets": self.packets, "blocks": self.blocks, "info": self.info,
                  "serials": [wire.uid_text(s) for s in self.serials], "begun": self.begun,
                  "image": self.image.hex()}
        with open(self.config.report_to, "w", encoding="utf-8") as f:
            json.dump(report, f)
