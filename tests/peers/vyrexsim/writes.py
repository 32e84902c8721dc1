"""Writes a simulated supply applies to its state, and the light data it counts.

Devices do not acknowledge writes, so none of these answers; a later read
shows what was applied:
- Set: the token's value, read back by Get;
- command frames (DMX data to universe 0xFFFFFFFF): the advanced-mode entry
  frame (with the fixed entry payload) puts the fixtures behind the supply
  into advanced mode, an EEPROM write then changes one byte of the fixture
  with its serial number (read back by EERead), a reset ends advanced mode.
  EEPROM writes outside advanced mode, or with a wrong checksum, change
  nothing;
- SetIdString and SetUniverse (with the guard word): the name and universe
  of the discovery reply; SetIp: remembered as the requested address only
  (the simulator keeps its sockets);
- DMXOut and PortOut light data: counted per type, with the last frame of
  each kept.
RDM sets are applied by the RDM responders (devices.py).
"""

from . import wire
from .securedmx import SecureDmxModel


class WriteModel:
    """The write state of one supply: advanced mode, counters, last frames."""

    def __init__(self, supply_model):
        self.supply = supply_model
        self.advanced_mode = False
        self.requested_address = None
        self.light_frames = {wire.DMX_OUT: 0, wire.PORT_OUT: 0}
        self.last_frame = {}
        self.secure = SecureDmxModel(supply_model)

    def handlers(self):
        return {
            wire.SET: self.set_value,
            wire.DMX_OUT: self.dmx_out,
            wire.PORT_OUT: self.port_out,
            wire.SET_ID_STRING: self.set_id_string,
            wire.SET_UNIVERSE: self.set_universe,
            wire.SET_IP: self.set_ip,
        }

    def set_value(self, header, body):
        token, value = wire.parse_set(body)
        self.supply.config.properties[token] = value
        return []

    def dmx_out(self, header, body):
        port, flags, timer, universe, data = wire.parse_dmx_out(body)
        if universe == wire.COMMAND_UNIVERSE and data:
            self._command(data[0], data[1:])
        self.light_frames[wire.DMX_OUT] += 1
        self.last_frame[wire.DMX_OUT] = (port, flags, timer, universe, data)
        return []

    def port_out(self, header, body):
        self.light_frames[wire.PORT_OUT] += 1
        self.last_frame[wire.PORT_OUT] = wire.parse_port_out(body)
        return []

    def _command(self, start_code, payload):
        self.secure.command(start_code, payload, self.advanced_mode)
        if start_code == wire.START_ADVANCED_MODE:
            if payload[:len(wire.ADVANCED_MODE_PAYLOAD)] == wire.ADVANCED_MODE_PAYLOAD:
                self.advanced_mode = True
        elif start_code == wire.START_RESET:
            self.advanced_mode = False
        elif start_code == wire.START_EE_WRITE and self.advanced_mode:
            self._ee_write(payload)

    def _ee_write(self, payload):
        parsed = wire.parse_ee_write(payload)
        if parsed is None:
            return
        address, count, serial, value = parsed
        if count != 1:
            return
        for light in self.supply.lights():
            if (light.serial & 0xFFFFFFFF) == serial and light.kind == wire.ITEM_SERIAL:
                light.eeprom[address] = value

    def set_id_string(self, header, body):
        rest = wire.parse_config_write(body)
        if rest is not None:
            name = rest[:wire.ID_STRING_SIZE].split(b"\0", 1)[0]
            self.supply.config.name = name.decode("latin-1")
        return []

    def set_universe(self, header, body):
        rest = wire.parse_config_write(body)
        if rest is not None:
            self.supply.config.universe = wire.Reader(rest).u32()
        return []

    def set_ip(self, header, body):
        """Guard, MAC (6), two unused bytes, the new address in network order."""
        rest = wire.parse_config_write(body)
        if rest is not None and len(rest) >= 12:
            self.requested_address = ".".join(str(b) for b in rest[8:12])
        return []

    def summary(self):
        config = self.supply.config
        return {
            "address": self.supply.address,
            "name": config.name,
            "universe": config.universe,
            "properties": {str(token): value for token, value in sorted(config.properties.items())},
            "dmx_out": self.light_frames[wire.DMX_OUT],
            "port_out": self.light_frames[wire.PORT_OUT],
            "advanced_mode": self.advanced_mode,
            "requested_address": self.requested_address,
            "secure": self.secure.summary(),
        }
