"""The fixtures' side of a secure DMX firmware update through their supply.

A supply passes command frames (DMX data to universe 0xFFFFFFFF) on to the
fixtures behind it; a fixture with a "secure" object follows its boot-loader
dialogue from them, written from the command-frame tables:
- in advanced mode, EEPROM writes set the two boot-request flags at 0x30
  and 0x31 (applied by writes.py like every EEPROM write);
- a save (start code 0x83) in advanced mode, then a reset (0x82): a fixture
  whose two flags hold the boot-request values restarts into its boot loader;
- boot-loader frames, start code 0x66, big-endian: serial (32 bits), command
  (1 init, 2 page write, 3 done), then for a page write the page number and
  256 page bytes, for init and done 258 zero bytes; last, a 16-bit checksum:
  the negated sum of the covered bytes read as signed 8-bit values (for a
  page only its 256 bytes are covered, otherwise everything after the start
  code up to the checksum);
- done, after init and pages 0..n-1 in order with good checksums: the
  fixture takes the image. Its firmware version (EEPROM bytes
  "version_addresses", least significant first) becomes "new_version", the
  flags are cleared, and with "save_image_to" the image (the pages joined) is
  written to that file. Anything out of order leaves the old firmware.
Every command frame a secure fixture sees is logged with its arrival time:
"start_code", "command" and "page".

Configuration, a light's "secure" object:
  {"new_version": 260, "version_addresses": [16, 17], "save_image_to": "FILE"}
"""

import struct
import time

START_ADV_SAVE = 0x83
START_RESET = 0x82
START_BOOTLOADER = 0x66
COMMAND_INIT = 1
COMMAND_WRITE = 2
COMMAND_DONE = 3
PAGE_SIZE = 256
CONTROL_ZEROS = 258
CHECKSUM_SIZE = 2

# The boot-request flags the fixture's boot loader looks for (they must
# equal the engine's constants).
FLAG_ADDRESSES = (0x30, 0x31)
FLAG_VALUES = (0xB0, 0x07)

KEYS = {"new_version", "version_addresses", "save_image_to"}

# Fixture states.
RUNNING = "running"
BOOT_REQUESTED = "boot requested"
BOOTLOADER = "bootloader"


class SecureConfig:
    """The checked "secure" object of a light."""

    def __init__(self, obj, where, error_type, parse_int):
        if not isinstance(obj, dict):
            raise error_type("%s must be a JSON object" % where)
        unknown = sorted(set(obj) - KEYS)
        if unknown:
            raise error_type("%s: unknown key(s) %s" % (where, ", ".join(unknown)))
        self.new_version = parse_int(obj.get("new_version", 0), where + ".new_version", 0, 0xFFFFFFFF)
        addresses = obj.get("version_addresses", [])
        if not isinstance(addresses, list) or not addresses:
            raise error_type("%s.version_addresses must be a non-empty list" % where)
        self.version_addresses = [parse_int(a, "%s.version_addresses" % where, 0, 0xFFFF) for a in addresses]
        self.save_image_to = obj.get("save_image_to")


def checksum(covered):
    """Negated sum of the bytes read as signed 8-bit values, in 16 bits."""
    total = sum(b - 256 if b > 127 else b for b in covered)
    return (-total) & 0xFFFF


def parse_bootloader(payload):
    """(serial, command, page, page data) of a boot-loader frame after its
    start code, or None when it is short or its checksum is wrong. page and
    page data are None for init and done."""
    if len(payload) < 5 + CHECKSUM_SIZE:
        return None
    serial, command = struct.unpack(">IB", payload[:5])
    if command == COMMAND_WRITE:
        if len(payload) < 7 + PAGE_SIZE + CHECKSUM_SIZE:
            return None
        (page,) = struct.unpack(">H", payload[5:7])
        data = bytes(payload[7:7 + PAGE_SIZE])
        (sent,) = struct.unpack(">H", payload[7 + PAGE_SIZE:7 + PAGE_SIZE + CHECKSUM_SIZE])
        return (serial, command, page, data) if sent == checksum(data) else None
    end = 5 + CONTROL_ZEROS
    if len(payload) < end + CHECKSUM_SIZE:
        return None
    (sent,) = struct.unpack(">H", payload[end:end + CHECKSUM_SIZE])
    return (serial, command, None, None) if sent == checksum(payload[:end]) else None


class SecureFixture:
    """One fixture's boot loader and its log of command frames."""

    def __init__(self, light):
        self.light = light
        self.config = light.secure
        self.state = RUNNING
        self.pages = []
        self.updated = False
        self.log = []

    def flags_set(self):
        return all(self.light.eeprom.get(a) == v for a, v in zip(FLAG_ADDRESSES, FLAG_VALUES))

    def reset(self, saved):
        if saved and self.flags_set():
            self.state = BOOT_REQUESTED

    def bootloader(self, command, page, data):
        if command == COMMAND_INIT and self.state in (BOOT_REQUESTED, BOOTLOADER):
            self.state = BOOTLOADER
            self.pages = []
        elif command == COMMAND_WRITE and self.state == BOOTLOADER:
            if page == len(self.pages):
                self.pages.append(data)
        elif command == COMMAND_DONE and self.state == BOOTLOADER:
            self.take_image()

    def take_image(self):
        self.state = RUNNING
        if not self.pages:
            return
        version = self.config.new_version
        for address in self.config.version_addresses:
            self.light.eeprom[address] = version & 0xFF
            version >>= 8
        for address in FLAG_ADDRESSES:
            self.light.eeprom.pop(address, None)
        self.updated = True
        if self.config.save_image_to:
            with open(self.config.save_image_to, "wb") as f:
                f.write(b"".join(self.pages))


class SecureDmxModel:
    """The secure fixtures behind one supply, fed with its command frames."""

    def __init__(self, supply_model):
        self.supply = supply_model
        self.fixtures = {}
        for light in supply_model.lights():
            if getattr(light, "secure", None) is not None:
                self.fixtures[light.serial & 0xFFFFFFFF] = SecureFixture(light)
        self.saved = False

    def command(self, start_code, payload, advanced_mode):
        """One command frame, before writes.py applies it; advanced_mode is
        the supply's state when it arrived."""
        if not self.fixtures:
            return
        arrival = round(time.time(), 6)
        parsed = parse_bootloader(payload) if start_code == START_BOOTLOADER else None
        for serial, fixture in self.fixtures.items():
            if start_code != START_BOOTLOADER or (parsed and parsed[0] == serial):
                fixture.log.append({"time": arrival, "start_code": start_code,
                                    "command": parsed[1] if parsed else None,
                                    "page": parsed[2] if parsed else None})
        if start_code == START_ADV_SAVE and advanced_mode:
            self.saved = True
        elif start_code == START_RESET:
            for fixture in self.fixtures.values():
                fixture.reset(self.saved)
            self.saved = False
        elif parsed is not None and parsed[0] in self.fixtures:
            self.fixtures[parsed[0]].bootloader(parsed[1], parsed[2], parsed[3])

    def summary(self):
        return [{"serial": "%08X" % serial, "state": f.state, "updated": f.updated,
                 "pages": len(f.pages), "log": f.log} for serial, f in self.fixtures.items()]
