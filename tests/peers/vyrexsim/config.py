"""Reads and checks the JSON description of the simulated devices.

Top level:
  {"supplies": [SUPPLY, ...], "faults": FAULTS, "blink_scan2_max_entries": 40}
SUPPLY:
  {"serial": "00A1B2C3", "address": "198.18.0.2", "type": "NVU", "name": "Hall",
   "mac": "00:1A:2B:3C:4D:5E", "version_text": "M:Maker\\r\\nV:1.2.3",
   "discovery_reply": 1 | 3, "protocol_version": 1, "universe": 0,
   "uid": "0000:00A1B2C3", "properties": {"0x0012": 5},
   "rdm": {PID: RDM_VALUE}, "ports": [PORT, ...], "faults": FAULTS,
   "tftp": TFTP, "wvk": WVK}
PORT:  {"number": 1, "type": 2 | "DMX Out", "lights": [LIGHT, ...]}
LIGHT: {"serial": "0A000001", "kind": "serial" | "ca" | "wvk" | "rdm",
        "nodes": 1, "location": 0, "uid": "...", "eeprom": {"64": 52},
        "eeprom_fill": 255, "rdm": {PID: RDM_VALUE}, "tremik": TREMIK}
RDM_VALUE: "00 01" (parameter data as hex) or
  {"data": "0001" | "text": "Spot", "nack": REASON, "ack_timer": COUNT,
   "read_only": true}
  (every request of that PID gets COUNT ACK_TIMER answers before its ACK;
   an unknown PID gets NACK_REASON UNKNOWN_PID)
FAULTS: {"drop_first": N, "drop_all": true, "drop_rate": 0.05, "seed": N, "delay_ms": N,
         "wrong_sequence": true, "reply_from": "ADDR",
         "corrupt_rdm_checksum": true, "zero_rdm_source_uid": true}

TREMIK: a fixture that takes RDM page writes (firmware upload), see
  vyrexsim/tremik.py.
TFTP: a TFTP receiver on port 69 of the supply (firmware upload), see
  vyrexsim/tftp.py. A light's "secure" object makes it follow the secure DMX
  boot-loader dialogue, see vyrexsim/securedmx.py.
WVK: the supply is a node with an RDM boot loader for its lights, see
  vyrexsim/wvknode.py.

A supply's "type" is a free label (the system finds a device's type by its
serial number). "properties" are Get tokens; "eeprom" maps EEPROM addresses
to bytes (unset addresses read as "eeprom_fill"); a light's RDM UID is its
serial unless "uid" says otherwise, a supply's likewise. Serials and UIDs are
hexadecimal texts; other numbers given as text may be decimal or "0x" hexadecimal. Unknown keys are
refused, so that a typing mistake in a test's configuration shows at once.
"""

import ipaddress
import json

from . import securedmx, tftp, tremik, wire, wvknode


class ConfigError(Exception):
    """A configuration that cannot describe a device; the text says why."""


SUPPLY_KEYS = {"serial", "address", "type", "name", "mac", "version_text",
               "discovery_reply", "protocol_version", "universe", "uid",
               "properties", "rdm", "ports", "faults", "tftp", "wvk"}
PORT_KEYS = {"number", "type", "lights"}
LIGHT_KEYS = {"serial", "kind", "nodes", "location", "uid", "eeprom",
              "eeprom_fill", "rdm", "tremik", "secure"}
RDM_KEYS = {"data", "text", "nack", "ack_timer", "read_only"}
FAULT_KEYS = {"drop_first", "drop_all", "drop_rate", "seed", "delay_ms", "wrong_sequence",
              "reply_from", "corrupt_rdm_checksum", "zero_rdm_source_uid"}
TOP_KEYS = {"supplies", "faults", "blink_scan2_max_entries"}

LIGHT_KINDS = {"serial": wire.ITEM_SERIAL, "ca": wire.ITEM_CA,
               "wvk": wire.ITEM_WVK, "rdm": wire.ITEM_RDM}
# The kind of light a port drives when a light does not say.
DEFAULT_KIND_BY_PORT = {wire.PORT_DMX_OUT_BLINKSCAN: "serial",
                        wire.PORT_DMX_OUT: "serial", wire.PORT_CA_OUT: "ca",
                        wire.PORT_WVK: "wvk", wire.PORT_RDM: "rdm"}

DEFAULT_BLINK_SCAN2_MAX_ENTRIES = 40
DEFAULT_EEPROM_FILL = 0xFF
DEFAULT_MAC = "00:00:00:00:00:00"


def _check_keys(obj, allowed, where):
    if not isinstance(obj, dict):
        raise ConfigError("%s must be a JSON object" % where)
    unknown = sorted(set(obj) - allowed)
    if unknown:
        raise ConfigError("%s: unknown key(s) %s" % (where, ", ".join(unknown)))


def parse_int(value, where, low=0, high=0xFFFFFFFF):
    """An integer from a JSON number or a decimal / 0x-hexadecimal text."""
    if isinstance(value, bool):
        raise ConfigError("%s: expected a number, got %r" % (where, value))
    if isinstance(value, int):
        number = value
    elif isinstance(value, str):
        try:
            number = int(value.strip(), 0)
        except ValueError:
            raise ConfigError("%s: %r is not a number" % (where, value)) from None
    else:
        raise ConfigError("%s: expected a number, got %r" % (where, value))
    if not low <= number <= high:
        raise ConfigError("%s: %d is outside %d..%d" % (where, number, low, high))
    return number


def parse_rate(value, where):
    """A probability from a JSON number or a decimal text, 0 to 1."""
    if isinstance(value, bool):
        raise ConfigError("%s: expected a number, got %r" % (where, value))
    try:
        rate = float(value)
    except (TypeError, ValueError):
        raise ConfigError("%s: %r is not a number" % (where, value)) from None
    if not 0.0 <= rate <= 1.0:
        raise ConfigError("%s: %r is outside 0..1" % (where, value))
    return rate


def parse_serial(value, where, bits=64):
    """Serial numbers and UIDs are hexadecimal texts (colons allowed)."""
    if isinstance(value, int) and not isinstance(value, bool):
        number = value
    elif isinstance(value, str):
        text = value.strip().replace(":", "")
        try:
            number = int(text, 16)
        except ValueError:
            raise ConfigError("%s: %r is not a hexadecimal serial" % (where, value)) from None
    else:
        raise ConfigError("%s: expected a hexadecimal text, got %r" % (where, value))
    if not 0 <= number < (1 << bits):
        raise ConfigError("%s: %r does not fit in %d bits" % (where, value, bits))
    return number


def parse_address(value, where):
    try:
        return str(ipaddress.IPv4Address(value))
    except (ipaddress.AddressValueError, ValueError, TypeError):
        raise ConfigError("%s: %r is not an IPv4 address" % (where, value)) from None


def parse_mac(value, where):
    parts = str(value).split(":")
    try:
        octets = [int(p, 16) for p in parts]
    except ValueError:
        octets = []
    if len(octets) != 6 or any(not 0 <= o <= 255 for o in octets):
        raise ConfigError("%s: %r is not a MAC address like 00:1A:2B:3C:4D:5E" % (where, value))
    return bytes(octets)


def parse_hex_bytes(value, where):
    try:
        return bytes.fromhex(str(value))
    except ValueError:
        raise ConfigError("%s: %r is not hexadecimal bytes" % (where, value)) from None


def parse_bool(value, where):
    if not isinstance(value, bool):
        raise ConfigError("%s: expected true or false, got %r" % (where, value))
    return value


class Faults:
    """Faults one supply shows; None fields are taken from the global set."""

    FIELDS = ("drop_first", "drop_all", "drop_rate", "seed", "delay_ms", "wrong_sequence",
              "reply_from", "corrupt_rdm_checksum", "zero_rdm_source_uid")

    def __init__(self, **values):
        for name in self.FIELDS:
            setattr(self, name, values.get(name))

    @classmethod
    def parse(cls, obj, where):
        if obj is None:
            return cls()
        _check_keys(obj, FAULT_KEYS, where)
        values = {}
        for key, value in obj.items():
            at = "%s.%s" % (where, key)
            if key in ("drop_first", "delay_ms", "seed"):
                values[key] = parse_int(value, at)
            elif key == "drop_rate":
                values[key] = parse_rate(value, at)
            elif key == "reply_from":
                values[key] = parse_address(value, at)
            else:
                values[key] = parse_bool(value, at)
        return cls(**values)

    def merged_over(self, base):
        """These faults, with base's value wherever this one has none."""
        return Faults(**{n: getattr(self, n) if getattr(self, n) is not None
                         else getattr(base, n) for n in self.FIELDS})


class RdmParameter:
    """One PID of an RDM responder: its data and how it answers."""

    def __init__(self, data=b"", nack=None, ack_timer=0, read_only=False):
        self.data = data
        self.nack = nack
        self.ack_timer = ack_timer
        self.read_only = read_only


def parse_rdm_table(obj, where):
    if obj is None:
        return {}
    if not isinstance(obj, dict):
        raise ConfigError("%s must be a JSON object of PIDs" % where)
    table = {}
    for key, value in obj.items():
        at = "%s[%s]" % (where, key)
        pid = parse_int(key, at, 0, 0xFFFF)
        if isinstance(value, str):
            param = RdmParameter(parse_hex_bytes(value, at))
        else:
            _check_keys(value, RDM_KEYS, at)
            if "data" in value and "text" in value:
                raise ConfigError("%s: give either data or text" % at)
            data = parse_hex_bytes(value.get("data", ""), at + ".data")
            if "text" in value:
                data = str(value["text"]).encode("utf-8")
            nack = value.get("nack")
            param = RdmParameter(
                data,
                None if nack is None else parse_int(nack, at + ".nack", 0, 0xFFFF),
                parse_int(value.get("ack_timer", 0), at + ".ack_timer", 0, 0xFFFF),
                parse_bool(value.get("read_only", False), at + ".read_only"))
        if len(param.data) > wire.RDM_MAX_PDL:
            raise ConfigError("%s: parameter data over %d bytes" % (at, wire.RDM_MAX_PDL))
        table[pid] = param
    return table


class Light:
    """A light behind a supply's port: a fixture, WVK or RDM device or a CA node."""

    def __init__(self, obj, port_type, where):
        _check_keys(obj, LIGHT_KEYS, where)
        kind = obj.get("kind", DEFAULT_KIND_BY_PORT.get(port_type, "serial"))
        if kind not in LIGHT_KINDS:
            raise ConfigError("%s.kind: %r is not one of %s" % (where, kind, ", ".join(LIGHT_KINDS)))
        self.kind = LIGHT_KINDS[kind]
        default_serial = 0 if self.kind == wire.ITEM_CA else None
        if "serial" not in obj and default_serial is None:
            raise ConfigError("%s: a %s light needs a serial" % (where, kind))
        self.serial = parse_serial(obj.get("serial", 0), where + ".serial", 48)
        self.nodes = parse_int(obj.get("nodes", 1), where + ".nodes")
        self.location = parse_int(obj.get("location", 0), where + ".location", 0, 0xFFFF)
        self.uid = parse_serial(obj.get("uid", self.serial), where + ".uid", 48)
        self.eeprom = {}
        eeprom = obj.get("eeprom", {})
        if not isinstance(eeprom, dict):
            raise ConfigError("%s.eeprom must be a JSON object of address: byte" % where)
        for key, value in eeprom.items():
            at = "%s.eeprom[%s]" % (where, key)
            self.eeprom[parse_int(key, at, 0, 0xFFFF)] = parse_int(value, at, 0, 0xFF)
        self.eeprom_fill = parse_int(obj.get("eeprom_fill", DEFAULT_EEPROM_FILL),
                                     where + ".eeprom_fill", 0, 0xFF)
        self.rdm = parse_rdm_table(obj.get("rdm"), where + ".rdm")
        self.tremik = None
        if "tremik" in obj:
            self.tremik = tremik.TremikConfig(obj["tremik"], where + ".tremik", ConfigError, parse_int)
        self.secure = None
        if "secure" in obj:
            self.secure = securedmx.SecureConfig(obj["secure"], where + ".secure", ConfigError, parse_int)


class Port:
    def __init__(self, obj, index, where):
        _check_keys(obj, PORT_KEYS, where)
        self.number = parse_int(obj.get("number", index + 1), where + ".number", 0, 0xFF)
        port_type = obj.get("type", wire.PORT_DMX_OUT)
        if isinstance(port_type, str) and port_type in wire.PORT_TYPE_NAMES:
            self.type = wire.PORT_TYPE_NAMES[port_type]
        else:
            self.type = parse_int(port_type, where + ".type", 0, 0xFF)
        lights = obj.get("lights", [])
        if not isinstance(lights, list):
            raise ConfigError("%s.lights must be a list" % where)
        self.lights = [Light(l, self.type, "%s.lights[%d]" % (where, i))
                       for i, l in enumerate(lights)]


class Supply:
    """A data supply or controller on one IPv4 address."""

    def __init__(self, obj, default_address, where):
        _check_keys(obj, SUPPLY_KEYS, where)
        if "serial" not in obj:
            raise ConfigError("%s: a supply needs a serial" % where)
        self.serial = parse_serial(obj["serial"], where + ".serial", 64)
        if "address" not in obj and default_address is None:
            raise ConfigError("%s: no address (give one, or --bind)" % where)
        self.address = parse_address(obj.get("address", default_address), where + ".address")
        self.type = str(obj.get("type", ""))
        self.name = str(obj.get("name", ""))
        self.mac = parse_mac(obj.get("mac", DEFAULT_MAC), where + ".mac")
        self.version_text = str(obj.get("version_text", ""))
        self.discovery_reply = parse_int(obj.get("discovery_reply", 1), where + ".discovery_reply", 1, 3)
        if self.discovery_reply == 2:
            raise ConfigError("%s.discovery_reply: 1 or 3" % where)
        self.protocol_version = parse_int(obj.get("protocol_version", self.discovery_reply),
                                          where + ".protocol_version", 0, 0xFFFF)
        self.universe = parse_int(obj.get("universe", 0), where + ".universe")
        self.uid = parse_serial(obj.get("uid", self.serial & 0xFFFFFFFFFFFF), where + ".uid", 48)
        self.properties = {}
        props = obj.get("properties", {})
        if not isinstance(props, dict):
            raise ConfigError("%s.properties must be a JSON object of token: value" % where)
        for key, value in props.items():
            at = "%s.properties[%s]" % (where, key)
            self.properties[parse_int(key, at, 0, 0xFFFF)] = parse_int(value, at)
        self.rdm = parse_rdm_table(obj.get("rdm"), where + ".rdm")
        ports = obj.get("ports", [])
        if not isinstance(ports, list):
            raise ConfigError("%s.ports must be a list" % where)
        self.ports = [Port(p, i, "%s.ports[%d]" % (where, i)) for i, p in enumerate(ports)]
        self.faults = Faults.parse(obj.get("faults"), where + ".faults")
        self.tftp = None
        if "tftp" in obj:
            self.tftp = tftp.TftpConfig(obj["tftp"], where + ".tftp", ConfigError, parse_int, parse_bool)
        self.wvk = None
        if "wvk" in obj:
            self.wvk = wvknode.WvkConfig(obj["wvk"], where + ".wvk", ConfigError, parse_int, parse_serial)


class Network:
    """Every simulated supply with the settings shared by all of them."""

    def __init__(self, obj, default_address):
        _check_keys(obj, TOP_KEYS, "configuration")
        supplies = obj.get("supplies", [])
        if not isinstance(supplies, list):
            raise ConfigError("supplies must be a list")
        self.supplies = [Supply(s, default_address, "supplies[%d]" % i)
                         for i, s in enumerate(supplies)]
        self.faults = Faults.parse(obj.get("faults"), "faults")
        self.blink_scan2_max_entries = parse_int(
            obj.get("blink_scan2_max_entries", DEFAULT_BLINK_SCAN2_MAX_ENTRIES),
            "blink_scan2_max_entries", 1, 255)


def load(path, default_address):
    try:
        with open(path, encoding="utf-8") as f:
            obj = json.load(f)
    except OSError as e:
        raise ConfigError("cannot read %s: %s" % (path, e.strerror)) from None
    except (ValueError, UnicodeDecodeError) as e:
        raise ConfigError("%s is not valid JSON: %s" % (path, e)) from None
    return Network(obj, default_address)
