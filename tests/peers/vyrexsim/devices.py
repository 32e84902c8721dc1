"""Behaviour of one simulated supply and the lights behind its ports.

A supply answers, on the sequence number of the request:
- Discovery: one discovery reply, plain or version 3 as configured;
- DiscoverPorts: its port list;
- BlinkScan (protocol version 1): one serial reply per light with a serial,
  one count reply per CA node group;
- BlinkScan2 (versions 2 and 3): replies of up to N items each, every one but
  the last marked "more replies follow";
- Get: the value of a configured token (an unknown token gets no answer);
- EERead: one EEPROM byte of one of its fixtures, found by serial number;
- RdmGet / RdmSet: an E1.20 response from the supply itself or from a light
  whose UID is the destination: ACK, ACK_TIMER a configured number of times
  before the ACK, or NACK_REASON.
Writes (Set, command frames, name, universe and address) and light data are
applied or counted by the supply's write model (writes.py) and not answered;
everything else (PortOutSync, ...) is only recorded by the server. Requests with a bad RDM checksum are not answered,
as an RDM responder discards them.
"""

from . import tremik, wire
from .config import RdmParameter
from .writes import WriteModel
from .wvknode import WvkNode


class Reply:
    """One datagram to send back; RDM replies keep their packet so that the
    fault layer can rewrite it."""

    def __init__(self, data, rdm_packet=None, rdm_reply_type=None):
        self.data = data
        self.rdm_packet = rdm_packet
        self.rdm_reply_type = rdm_reply_type


class RdmResponder:
    """The RDM parameters of one UID, with their ACK_TIMER countdowns."""

    def __init__(self, uid, table):
        self.uid = uid
        self.table = table
        self._timer_left = {}

    def answer(self, request):
        """Response type and parameter data for one request packet."""
        param = self.table.get(request.pid)
        if param is None:
            return wire.RESPONSE_NACK_REASON, wire.NACK_UNKNOWN_PID.to_bytes(2, "big")
        if param.nack is not None:
            return wire.RESPONSE_NACK_REASON, param.nack.to_bytes(2, "big")
        key = (request.pid, request.command_class)
        left = self._timer_left.setdefault(key, param.ack_timer)
        if left > 0:
            self._timer_left[key] = left - 1
            # Estimated response time in tenths of a second.
            return wire.RESPONSE_ACK_TIMER, (1).to_bytes(2, "big")
        self._timer_left.pop(key, None)
        if request.command_class == wire.GET_COMMAND:
            return wire.RESPONSE_ACK, param.data
        if param.read_only:
            return wire.RESPONSE_NACK_REASON, wire.NACK_WRITE_PROTECT.to_bytes(2, "big")
        param.data = bytes(request.data)
        return wire.RESPONSE_ACK, b""


class SupplyModel:
    """Answers the requests that reach one configured supply."""

    def __init__(self, supply, blink_scan2_max_entries):
        self.config = supply
        self.max_entries = blink_scan2_max_entries
        self.responders = {}
        if supply.rdm:
            self.responders[supply.uid] = RdmResponder(supply.uid, supply.rdm)
        for light in self.lights():
            if light.rdm or light.kind in (wire.ITEM_RDM, wire.ITEM_WVK):
                self.responders.setdefault(light.uid, RdmResponder(light.uid, light.rdm))
        if supply.wvk is not None:
            self.responders[supply.uid] = WvkNode(self, supply.wvk, self.responders.get(supply.uid),
                                                  RdmParameter)
        self._handlers = {
            wire.DISCOVERY: self._discovery,
            wire.DISCOVER_PORTS: self._discover_ports,
            wire.BLINK_SCAN: self._blink_scan,
            wire.BLINK_SCAN2: self._blink_scan2,
            wire.GET: self._get,
            wire.EE_READ: self._ee_read,
            wire.RDM_GET: self._rdm,
            wire.RDM_SET: self._rdm,
        }
        self.tremik = tremik.make_fixtures(self.lights())
        self.writes = WriteModel(self)
        self._handlers.update(self.writes.handlers())

    @property
    def address(self):
        return self.config.address

    @property
    def serial(self):
        return self.config.serial

    def lights(self):
        for port in self.config.ports:
            for light in port.lights:
                yield light

    def handle(self, header, body):
        """The replies to one request, in the order they are to be sent."""
        handler = self._handlers.get(header.type)
        if handler is None:
            return []
        return handler(header, body)

    def _discovery(self, header, body):
        s = self.config
        return [Reply(wire.discovery_reply(
            header.sequence, s.discovery_reply, s.address, s.mac, s.protocol_version,
            s.serial, s.universe, s.version_text, s.name))]

    def _discover_ports(self, header, body):
        ports = [(p.number, p.type) for p in self.config.ports]
        return [Reply(wire.discover_ports_reply(header.sequence, ports))]

    def _blink_scan(self, header, body):
        replies = []
        for light in self.lights():
            if light.kind == wire.ITEM_CA:
                first = min(light.nodes, 0xFF)
                second = min(light.nodes - first, 0xFF)
                replies.append(Reply(wire.blink_scan_ca_reply(header.sequence, [first, second])))
            else:
                replies.append(Reply(wire.blink_scan_sn_reply(header.sequence, light.serial)))
        return replies

    def _blink_scan2(self, header, body):
        wanted_port, _ = wire.parse_blink_scan2(body)
        groups = []  # (port number, item type, [lights]) runs of one kind
        for port in self.config.ports:
            if wanted_port not in (0, port.number):
                continue
            for light in port.lights:
                if groups and groups[-1][0] == port.number and groups[-1][1] == light.kind \
                        and len(groups[-1][2]) < self.max_entries:
                    groups[-1][2].append(light)
                else:
                    groups.append((port.number, light.kind, [light]))
        if not groups:
            # Nothing behind the ports: one empty, final reply ends the scan.
            return [Reply(wire.blink_scan2_reply(header.sequence, False, 0, bytes(4)))]
        replies = []
        for index, (number, kind, lights) in enumerate(groups):
            payload = wire.blink_scan2_head(number, kind)
            for i, light in enumerate(lights):
                if kind == wire.ITEM_CA and i > 0:
                    payload += wire.blink_scan2_head(number, kind)
                payload += wire.blink_scan2_item(kind, light.serial, light.location, light.nodes)
            more = index + 1 < len(groups)
            replies.append(Reply(wire.blink_scan2_reply(header.sequence, more, len(lights), payload)))
        return replies

    def _get(self, header, body):
        token = wire.parse_get(body)
        if token not in self.config.properties:
            return []
        return [Reply(wire.get_reply(header.sequence, token, self.config.properties[token]))]

    def _ee_read(self, header, body):
        serial, address = wire.parse_ee_read(body)
        for light in self.lights():
            if (light.serial & 0xFFFFFFFF) == serial and (light.kind == wire.ITEM_SERIAL or light.eeprom):
                value = light.eeprom.get(address, light.eeprom_fill)
                return [Reply(wire.ee_read_reply(header.sequence, serial, address, value))]
        return []

    def _rdm(self, header, body):
        request = wire.RdmPacket.parse(body)
        if not request.checksum_ok:
            return []
        responder = self.responders.get(request.destination)
        if responder is None:
            return []
        expected = wire.GET_COMMAND if header.type == wire.RDM_GET else wire.SET_COMMAND
        if request.command_class != expected:
            packet = wire.rdm_response(request, responder.uid, wire.RESPONSE_NACK_REASON,
                                       wire.NACK_UNSUPPORTED_COMMAND_CLASS.to_bytes(2, "big"))
        else:
            packet = self._tremik_response(request, responder.uid)
            if packet is tremik.SILENT:
                return []
            if packet is None:
                answer = responder.answer(request)
                if answer is None:
                    return []
                response_type, data = answer
                packet = wire.rdm_response(request, responder.uid, response_type, data)
        reply_type = wire.RDM_GET_REPLY if header.type == wire.RDM_GET else wire.RDM_SET_REPLY
        return [Reply(wire.rdm_reply(header.sequence, reply_type, packet.pack()),
                      packet, reply_type)]

    def _tremik_response(self, request, uid):
        fixture = self.tremik.get(request.destination)
        return None if fixture is None else tremik.response(fixture, request, uid)
