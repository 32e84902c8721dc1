"""Tests of the device simulator, end to end over UDP on loopback.

They run inside a network namespace of their own (CTest starts them with
`unshare -n` and brings lo up), start the simulator on 127.0.0.x addresses
and talk to it with a small client that encodes and decodes the datagrams
with struct straight from the protocol's wire tables; the client shares no
code with the simulator.
"""

import json
import os
import random
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SIMULATOR = os.path.join(HERE, "vyrexsim.py")
PORT = 6038
MAGIC = 0x4ADC0104
CLIENT_ADDRESS = "127.0.0.1"
BROADCAST = "127.255.255.255"
STARTUP_LIMIT_S = 10
# How long a test waits for a reply it expects, and for silence it expects.
REPLY_WAIT_S = 2.0
QUIET_WAIT_S = 0.3

# Source UID of the requests the controller sends: maker id 7A51, device 00005357.
CONTROLLER_UID = 0x7A5100005357


def setUpModule():
    names = sorted(name for _, name in socket.if_nameindex())
    if names != ["lo"]:
        raise RuntimeError("these tests must run in a fresh network namespace (found interfaces %s): "
                           "run them as `unshare -n sh -c 'ip link set lo up && python3 -m "
                           "unittest test_vyrexsim'` (as root)" % ", ".join(names))
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("127.0.0.2", 0))
        probe.sendto(b"", ("127.0.0.2", probe.getsockname()[1]))
    except OSError as e:
        raise RuntimeError("loopback is not usable in this namespace (is lo up?): %s" % e) from None
    finally:
        probe.close()


# ------------------------------------------------------------------ client

def header(msg_type, sequence, version=1):
    return struct.pack("<IHHI", MAGIC, version, msg_type, sequence)


def rdm_packet(destination, pid, command_class, data=b"", transaction=0, port_id=1,
               source=CONTROLLER_UID, checksum_delta=0):
    """An E1.20 packet, big-endian, with its 16-bit additive checksum."""
    body = struct.pack(">BBBHIHIBBBHBHB", 0xCC, 0x01, 24 + len(data),
                       destination >> 32, destination & 0xFFFFFFFF,
                       source >> 32, source & 0xFFFFFFFF,
                       transaction, port_id, 0, 0, command_class, pid, len(data)) + data
    return body + struct.pack(">H", (sum(body) + checksum_delta) & 0xFFFF)


def parse_rdm(packet):
    fields = struct.unpack(">BBBHIHIBBBHBHB", packet[:24])
    pdl = fields[13]
    return {
        "start": fields[0], "sub_start": fields[1], "length": fields[2],
        "destination": (fields[3] << 32) | fields[4], "source": (fields[5] << 32) | fields[6],
        "transaction": fields[7], "response_type": fields[8], "message_count": fields[9],
        "sub_device": fields[10], "command_class": fields[11], "pid": fields[12], "pdl": pdl,
        "data": packet[24:24 + pdl],
        "checksum": struct.unpack(">H", packet[24 + pdl:26 + pdl])[0],
        "checksum_expected": sum(packet[:24 + pdl]) & 0xFFFF,
    }


def parse_blink_scan2(datagram):
    """Entries of a blink-scan-2 reply, read like the controller reads them."""
    count, more, _ = struct.unpack_from("<BBH", datagram, 12)
    pos = 16
    port, kind = datagram[pos], datagram[pos + 1]
    pos += 4
    entries = []
    for i in range(count):
        if kind == 1:
            (serial,) = struct.unpack_from("<I", datagram, pos)
            pos += 4
            entries.append((port, kind, serial, 0, 1))
        elif kind == 2:
            if i > 0:
                port, kind = datagram[pos], datagram[pos + 1]
                pos += 4
            (nodes,) = struct.unpack_from("<I", datagram, pos)
            pos += 4
            entries.append((port, kind, 0, 0, nodes))
        elif kind == 3:
            location, low, high = struct.unpack_from("<HIH", datagram, pos)
            pos += 8
            entries.append((port, kind, (high << 32) | low, location, 1))
        elif kind == 4:
            low, high = struct.unpack_from("<IH", datagram, pos)
            pos += 6
            entries.append((port, kind, (high << 32) | low, 0, 1))
    return more, entries


class Client:
    """A controller socket on 127.0.0.1 that sends requests and gathers replies."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.sock.bind((CLIENT_ADDRESS, 0))

    def close(self):
        self.sock.close()

    def send(self, address, datagram):
        self.sock.sendto(datagram, (address, PORT))

    def receive(self, wait=REPLY_WAIT_S):
        ready, _, _ = select.select([self.sock], [], [], wait)
        if not ready:
            return None
        return self.sock.recvfrom(65535)

    def receive_n(self, count):
        """Exactly the next `count` datagrams, each waited for up to REPLY_WAIT_S."""
        got = []
        for _ in range(count):
            item = self.receive()
            if item is None:
                raise AssertionError("got %d of %d replies" % (len(got), count))
            got.append(item)
        return got

    def receive_all(self, quiet=QUIET_WAIT_S):
        """Every datagram until none has come for `quiet` seconds; used to
        show that nothing (more) comes."""
        got = []
        while True:
            item = self.receive(quiet)
            if item is None:
                return got
            got.append(item)

    def ask(self, address, datagram):
        self.send(address, datagram)
        item = self.receive()
        if item is None:
            raise AssertionError("no reply from %s" % address)
        return item


# --------------------------------------------------------------- simulator

class SimulatorProcess:
    """Runs vyrexsim.py with a configuration until stopped."""

    def __init__(self, config, binds, extra_args=()):
        self.dir = tempfile.TemporaryDirectory()
        self.config_path = os.path.join(self.dir.name, "devices.json")
        self.record_path = os.path.join(self.dir.name, "record.jsonl")
        with open(self.config_path, "w", encoding="utf-8") as f:
            json.dump(config, f)
        args = [sys.executable, SIMULATOR, "--config", self.config_path,
                "--record", self.record_path]
        for b in binds:
            args += ["--bind", b]
        self.proc = subprocess.Popen(args + list(extra_args), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], STARTUP_LIMIT_S)
        line = self.proc.stdout.readline() if ready else ""
        if line.strip() != "ready":
            self.stop()
            raise RuntimeError("simulator did not start: %r %s" % (line, self.stderr))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.stderr = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.dir.cleanup()
        return self.proc.returncode

    def records(self):
        with open(self.record_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def wait_for_records(self, count, dst=None):
        """The record's lines (only those sent to dst when given) once there
        are at least `count` of them (bounded wait)."""
        deadline = time.monotonic() + REPLY_WAIT_S
        while True:
            records = [r for r in self.records() if dst is None or r["dst"] == dst]
            if len(records) >= count or time.monotonic() > deadline:
                return records
            time.sleep(0.02)


class SimulatorTest(unittest.TestCase):
    """Starts one simulator for the class and a fresh client for each test."""

    CONFIG = {"supplies": []}
    BINDS = ["127.0.0.2"]
    ARGS = ()

    @classmethod
    def setUpClass(cls):
        cls.sim = SimulatorProcess(cls.CONFIG, cls.BINDS, cls.ARGS)

    @classmethod
    def tearDownClass(cls):
        code = cls.sim.stop()
        assert code == 0, "simulator ended with %s: %s" % (code, cls.sim.stderr)

    def setUp(self):
        self.client = Client()

    def tearDown(self):
        self.client.close()


# ------------------------------------------------------------------- tests

HALL = {
    "serial": "00A1B2C3", "address": "127.0.0.2", "type": "NVU", "name": "Hall",
    "mac": "00:1A:2B:3C:4D:5E", "version_text": "M:Maker\r\nV:1.2.3", "universe": 7,
    "discovery_reply": 1, "properties": {"0x0012": 4660, "19": "0xFFFFFFFF"},
    "ports": [
        {"number": 1, "type": "DMX Out", "lights": [
            {"serial": "0A000001", "eeprom": {"64": "0x34", "65": "0x12"}},
            {"serial": "0A000002"}]},
        {"number": 2, "type": 3, "lights": [{"nodes": 300}]},
    ],
}
STAGE = {
    "serial": "12345678901", "address": "127.0.0.3", "name": "Stage",
    "mac": "02:00:00:00:00:01", "version_text": "V:2.0\r\nB:0.9",
    "discovery_reply": 3, "universe": 1,
}
ANNEX = {"serial": "0000BEEF", "address": "127.0.0.3", "name": "Annex", "discovery_reply": 1}


class DiscoveryTest(SimulatorTest):
    CONFIG = {"supplies": [HALL, STAGE, ANNEX]}
    BINDS = ["127.0.0.2", "127.0.0.3"]

    def test_plain_reply_layout(self):
        data, sender = self.client.ask("127.0.0.2", header(0x0001, 7) + bytes([10, 255, 255, 255]))
        self.assertEqual(sender, ("127.0.0.2", PORT))
        expected = (header(0x0002, 7)
                    + bytes([127, 0, 0, 2])              # address, first octet first
                    + bytes.fromhex("001A2B3C4D5E")      # MAC
                    + struct.pack("<H", 1)               # protocol version
                    + struct.pack("<I", 0x00A1B2C3)      # serial
                    + struct.pack("<I", 7)               # universe
                    + b"M:Maker\r\nV:1.2.3\0"            # firmware version text
                    + b"Hall\0")                         # name
        self.assertEqual(data, expected)

    def test_version3_reply_carries_64_bit_serial(self):
        self.client.send("127.0.0.3", header(0x0001, 8) + bytes([10, 1, 250, 250]))
        replies = {d[12 + 12:12 + 20]: d for d, _ in self.client.receive_n(2)}
        stage = replies[struct.pack("<Q", 0x12345678901)]
        self.assertEqual(struct.unpack_from("<HH", stage, 4), (1, 0x000F))
        self.assertEqual(struct.unpack_from("<I", stage, 8)[0], 8)
        self.assertEqual(stage[12:16], bytes([127, 0, 0, 3]))
        self.assertEqual(struct.unpack_from("<H", stage, 22)[0], 3)   # protocol version
        self.assertEqual(struct.unpack_from("<I", stage, 32)[0], 1)   # universe
        self.assertEqual(stage[36:], b"V:2.0\r\nB:0.9\0Stage\0")

    def test_two_supplies_on_one_address_both_answer(self):
        self.client.send("127.0.0.3", header(0x0001, 9) + bytes(4))
        got = self.client.receive_n(2)
        types = sorted(struct.unpack_from("<H", d, 6)[0] for d, _ in got)
        self.assertEqual(types, [0x0002, 0x000F])
        self.assertEqual({s for _, s in got}, {("127.0.0.3", PORT)})

    def test_broadcast_reaches_every_supply(self):
        self.client.send(BROADCAST, header(0x0001, 10) + bytes([10, 255, 255, 255]))
        got = self.client.receive_n(3)
        self.assertEqual(sorted(s[0] for _, s in got), ["127.0.0.2", "127.0.0.3", "127.0.0.3"])
        for data, _ in got:
            self.assertEqual(struct.unpack_from("<I", data, 8)[0], 10)

    def test_port_discovery_lists_ports_and_types(self):
        data, _ = self.client.ask("127.0.0.2", header(0x000A, 11) + b"\0")
        expected = (header(0x000B, 11)
                    + bytes([2, 0, 0, 0])                # port count, two unused fields
                    + bytes([1, 2, 0, 0, 0, 0, 0, 0])    # port 1: DMX Out
                    + bytes([2, 3, 0, 0, 0, 0, 0, 0]))   # port 2: CA Out
        self.assertEqual(data, expected)

    def test_blink_scan_version1_serial_and_count_replies(self):
        self.client.send("127.0.0.2", header(0x0201, 12) + bytes(4))
        got = [d for d, _ in self.client.receive_n(3)]
        self.assertEqual(got, [
            header(0x0202, 12) + struct.pack("<I", 0x0A000001),
            header(0x0202, 12) + struct.pack("<I", 0x0A000002),
            header(0x0206, 12) + bytes([255, 45, 0, 0]),    # 300 nodes = 255 + 45
        ])

    def test_get_answers_configured_tokens(self):
        data, _ = self.client.ask("127.0.0.2", header(0x0105, 13) + struct.pack("<HH", 0x12, 0))
        self.assertEqual(data, header(0x0106, 13) + struct.pack("<HHI", 0x12, 0, 4660))
        data, _ = self.client.ask("127.0.0.2", header(0x0105, 14) + struct.pack("<HH", 19, 0))
        self.assertEqual(data[12:], bytes.fromhex("13000000FFFFFFFF"))

    def test_get_of_unknown_token_is_not_answered(self):
        self.client.send("127.0.0.2", header(0x0105, 15) + struct.pack("<HH", 0x99, 0))
        self.client.send("127.0.0.2", header(0x0105, 16) + struct.pack("<HH", 0x12, 0))
        # Replies leave one socket in order: an answer to 15 would come first.
        got = self.client.receive_n(1)
        self.assertEqual([struct.unpack_from("<I", d, 8)[0] for d, _ in got], [16])

    def test_eeprom_read_byte_by_byte(self):
        rows = [(64, 0x34), (65, 0x12), (66, 0xFF)]    # 66 is unset: erased byte
        for sequence, (address, value) in enumerate(rows, start=20):
            request = header(0x0203, sequence) + struct.pack("<IHH", 0x0A000001, address, 0)
            data, _ = self.client.ask("127.0.0.2", request)
            self.assertEqual(data, header(0x0204, sequence)
                             + struct.pack("<IHBB", 0x0A000001, address, value, 0))

    def test_eeprom_read_of_unknown_fixture_is_not_answered(self):
        self.client.send("127.0.0.2", header(0x0203, 30) + struct.pack("<IHH", 0x0B000001, 64, 0))
        self.assertEqual(self.client.receive_all(), [])

    def test_requests_without_answer_and_malformed_datagrams_are_survived(self):
        for junk in (b"", b"\x04\x01", header(0x0203, 31)[:11], header(0x0303, 32, 3) + b"\xCC\x01\xFF",
                     header(0x0109, 33) + bytes(4), header(0x7777, 34)):
            self.client.send("127.0.0.2", junk)
        data, _ = self.client.ask("127.0.0.2", header(0x0105, 35) + struct.pack("<HH", 0x12, 0))
        self.assertEqual(struct.unpack_from("<I", data, 8)[0], 35)


class BlinkScan2Test(SimulatorTest):
    SERIALS = ["%08X" % (0x0C000000 + i) for i in range(45)]
    CONFIG = {
        "blink_scan2_max_entries": 20,
        "supplies": [
            {"serial": "00000101", "address": "127.0.0.2", "discovery_reply": 3, "ports": [
                {"number": 1, "type": "DMX Out Blinkscan",
                 "lights": [{"serial": s} for s in SERIALS]},
                {"number": 2, "type": "WVK", "lights": [
                    {"serial": "0123456789AB", "location": 5},
                    {"serial": "000000000002", "location": 6}]},
                {"number": 3, "type": "CA Out", "lights": [{"nodes": 3}, {"nodes": 7}]},
                {"number": 4, "type": "RDM", "lights": [{"serial": "7A5100000001"}]},
            ]},
            {"serial": "00000102", "address": "127.0.0.3", "discovery_reply": 3},
        ],
    }
    BINDS = ["127.0.0.2", "127.0.0.3"]

    def scan(self, address, sequence, port=0):
        self.client.send(address, header(0x0207, sequence) + struct.pack("<BBH", port, 0, 0))
        replies = []
        while True:
            item = self.client.receive()
            self.assertIsNotNone(item, "scan ended without a final reply")
            data = item[0]
            self.assertEqual(struct.unpack_from("<HI", data, 6), (0x0208, sequence))
            more, entries = parse_blink_scan2(data)
            replies.append((more, entries))
            if more != 1:
                return replies

    def test_many_lights_come_in_continued_replies(self):
        replies = self.scan("127.0.0.2", 40)
        self.assertEqual([m for m, _ in replies], [1, 1, 1, 1, 1, 0])
        self.assertEqual([len(e) for _, e in replies], [20, 20, 5, 2, 2, 1])
        entries = [e for _, es in replies for e in es]
        self.assertEqual([e[2] for e in entries[:45]], [int(s, 16) for s in self.SERIALS])
        self.assertEqual(entries[45:], [
            (2, 3, 0x0123456789AB, 5, 1),
            (2, 3, 0x000000000002, 6, 1),
            (3, 2, 0, 0, 3),
            (3, 2, 0, 0, 7),
            (4, 4, 0x7A5100000001, 0, 1),
        ])
        self.assertEqual(self.client.receive_all(), [])

    def test_scan_of_one_port(self):
        replies = self.scan("127.0.0.2", 41, port=2)
        self.assertEqual(replies, [(0, [(2, 3, 0x0123456789AB, 5, 1), (2, 3, 2, 6, 1)])])

    def test_supply_without_lights_ends_the_scan_at_once(self):
        self.assertEqual(self.scan("127.0.0.3", 42), [(0, [])])


RDM_LIGHT_UID = 0x000100000002    # the destination of the golden request below
RDM_CONFIG = {"supplies": [{
    "serial": "00C0FFEE", "address": "127.0.0.2", "discovery_reply": 3,
    "rdm": {"0x00C0": {"text": "2.4.1"}},
    "ports": [{"number": 1, "type": "RDM", "lights": [{
        "serial": "000100000002",
        "rdm": {
            "0x00F0": "0001",
            "0x0060": "0100 0123 0101 00000001 0003 01 01 0001 0000 00",
            "0x8204": {"data": "05", "ack_timer": 2},
            "0x8030": {"nack": 6},
            "0x0080": {"text": "Spot", "read_only": True},
        }}]}],
}]}


class RdmTest(SimulatorTest):
    CONFIG = RDM_CONFIG

    def rdm(self, msg_type, sequence, packet):
        data, _ = self.client.ask("127.0.0.2", header(msg_type, sequence, 3) + packet)
        self.assertEqual(struct.unpack_from("<HHI", data, 4), (3, msg_type + 1, sequence))
        reply = parse_rdm(data[12:])
        self.assertEqual(reply["checksum"], reply["checksum_expected"])
        self.assertEqual(len(data), 12 + 26 + reply["pdl"])
        return reply

    def test_client_request_matches_golden_packet(self):
        golden = bytes.fromhex(
            "CC 01 18"              # start code, sub-start code, message length 24
            "0001 00000002"         # destination UID
            "0003 00000004"         # source UID
            "00 01 00 0000"         # transaction 0, port id 1, message count, sub-device
            "20 00F0 00"            # GET_COMMAND, DMX_START_ADDRESS, no data
            "0200")                 # checksum
        self.assertEqual(rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x20, source=0x000300000004), golden)

    def test_get_ack_answers_with_parameter_data(self):
        reply = self.rdm(0x0303, 50, rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x20, transaction=9))
        self.assertEqual(reply["response_type"], 0)
        self.assertEqual(reply["command_class"], 0x21)
        self.assertEqual(reply["pid"], 0x00F0)
        self.assertEqual(reply["data"], b"\x00\x01")
        self.assertEqual(reply["source"], RDM_LIGHT_UID)
        self.assertEqual(reply["destination"], CONTROLLER_UID)
        self.assertEqual(reply["transaction"], 9)
        self.assertEqual((reply["start"], reply["sub_start"], reply["length"]), (0xCC, 0x01, 26))

    def test_supply_answers_for_its_own_uid(self):
        reply = self.rdm(0x0303, 51, rdm_packet(0x00C0FFEE, 0x00C0, 0x20))
        self.assertEqual((reply["response_type"], reply["data"]), (0, b"2.4.1"))
        self.assertEqual(reply["source"], 0x00C0FFEE)

    def test_nack_reasons(self):
        rows = [
            # name, request type, PID, command class, data, expected NACK reason
            ("unknown pid", 0x0303, 0x1234, 0x20, b"", 0x0000),
            ("configured reason", 0x0303, 0x8030, 0x20, b"", 0x0006),
            ("read-only set", 0x0305, 0x0080, 0x30, b"\x01", 0x0006),
            ("get sent as a set", 0x0305, 0x00F0, 0x20, b"", 0x0005),
        ]
        for index, (name, msg_type, pid, command_class, data, reason) in enumerate(rows):
            with self.subTest(name):
                packet = rdm_packet(RDM_LIGHT_UID, pid, command_class, data)
                reply = self.rdm(msg_type, 60 + index, packet)
                self.assertEqual(reply["response_type"], 2)
                self.assertEqual(reply["data"], struct.pack(">H", reason))

    def test_ack_timer_twice_then_ack(self):
        request = rdm_packet(RDM_LIGHT_UID, 0x8204, 0x20)
        types = [self.rdm(0x0303, 70, request)["response_type"] for _ in range(3)]
        self.assertEqual(types, [1, 1, 0])

    def test_set_ack_then_get_reads_new_value(self):
        reply = self.rdm(0x0305, 80, rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x30, b"\x00\x2A"))
        self.assertEqual((reply["response_type"], reply["command_class"], reply["pdl"]), (0, 0x31, 0))
        reply = self.rdm(0x0303, 81, rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x20))
        self.assertEqual(reply["data"], b"\x00\x2A")

    def test_request_with_bad_checksum_or_unknown_uid_is_not_answered(self):
        self.client.send("127.0.0.2", header(0x0303, 90, 3)
                         + rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x20, checksum_delta=1))
        self.client.send("127.0.0.2", header(0x0303, 91, 3) + rdm_packet(0x000100000099, 0x00F0, 0x20))
        self.assertEqual(self.client.receive_all(), [])


class RecordTest(SimulatorTest):
    CONFIG = {"supplies": [HALL]}

    def test_every_datagram_is_recorded(self):
        # Broadcasts and unicasts reach different sockets, so the broadcast is
        # answered before the rest is sent to keep the record's order certain.
        self.client.ask(BROADCAST, header(0x0001, 100) + bytes(4))
        sent = [header(0x0109, 101 + i) + bytes(4) for i in range(5)]
        sent.append(header(0x0101, 106) + bytes([1, 0, 0, 0, 7, 0, 0, 0, 0x10, 0x20, 0x30]))
        sent.append(b"\x04\x01")
        for datagram in sent:
            self.client.send("127.0.0.2", datagram)
        self.client.ask("127.0.0.2", get_request(107))
        records = self.sim.records()
        port = self.client.sock.getsockname()[1]
        self.assertEqual([r["hex"] for r in records[1:8]], [d.hex() for d in sent])
        self.assertEqual([r["type"] for r in records], [0x0001] + [0x0109] * 5 + [0x0101, None, 0x0105])
        self.assertEqual([r["sequence"] for r in records], [100, 101, 102, 103, 104, 105, 106, None, 107])
        self.assertEqual({(r["src"], r["sport"]) for r in records}, {(CLIENT_ADDRESS, port)})
        self.assertEqual([r["dst"] for r in records], [BROADCAST] + ["127.0.0.2"] * 8)
        self.assertEqual(records[6]["type_name"], "DMXOut")
        self.assertEqual(sorted(r["time"] for r in records), [r["time"] for r in records])


def get_request(sequence, token=0x12):
    return header(0x0105, sequence) + struct.pack("<HH", token, 0)


class DropFirstTest(SimulatorTest):
    CONFIG = {"supplies": [dict(HALL, faults={"drop_first": 2})]}

    def test_first_two_requests_are_dropped(self):
        for sequence in (200, 200, 200):
            self.client.send("127.0.0.2", get_request(sequence))
        got = self.client.receive_n(1)
        self.assertEqual(struct.unpack_from("<I", got[0][0], 8)[0], 200)
        self.assertEqual(self.client.receive_all(), [])
        self.assertEqual(len(self.sim.wait_for_records(3)), 3)


class DropRateTest(SimulatorTest):
    CONFIG = {"supplies": [HALL]}
    ARGS = ("--drop-rate", "0.3", "--seed", "11")
    REQUESTS = 40

    def test_drops_follow_the_seeded_draws(self):
        # The same draws as the simulator's: seed, then the supply's serial.
        draws = random.Random("11:%d" % 0x00A1B2C3)
        expected = [200 + n for n in range(self.REQUESTS) if not draws.random() < 0.3]
        for n in range(self.REQUESTS):
            self.client.send("127.0.0.2", get_request(200 + n))
        got = self.client.receive_n(len(expected))
        self.assertEqual(sorted(struct.unpack_from("<I", d, 8)[0] for d, _ in got), expected)
        self.assertEqual(self.client.receive_all(), [])
        self.assertLess(len(expected), self.REQUESTS)
        self.assertGreater(len(expected), 0)

    def test_discoveries_are_never_dropped(self):
        for n in range(20):
            self.client.send("127.0.0.2", header(0x0001, 300 + n) + bytes(4))
        got = self.client.receive_n(20)
        self.assertEqual(sorted(struct.unpack_from("<I", d, 8)[0] for d, _ in got), list(range(300, 320)))


class DropAllTest(SimulatorTest):
    CONFIG = {"supplies": [HALL, dict(STAGE, faults={"drop_all": False})]}
    BINDS = ["127.0.0.2", "127.0.0.3"]
    ARGS = ("--drop-all",)

    def test_nothing_is_answered_but_everything_recorded(self):
        self.client.send("127.0.0.2", get_request(210))
        self.client.send("127.0.0.2", header(0x0001, 211) + bytes(4))
        self.assertEqual(self.client.receive_all(), [])
        records = self.sim.wait_for_records(2, dst="127.0.0.2")
        self.assertEqual([r["sequence"] for r in records], [210, 211])

    def test_a_supply_fault_overrides_the_command_line(self):
        _, sender = self.client.ask("127.0.0.3", header(0x0001, 212) + bytes(4))
        self.assertEqual(sender, ("127.0.0.3", PORT))


class DelayTest(SimulatorTest):
    DELAY_S = 0.4
    CONFIG = {"supplies": [HALL], "faults": {"delay_ms": 400}}

    def test_reply_leaves_after_the_delay(self):
        started = time.monotonic()
        data, _ = self.client.ask("127.0.0.2", get_request(220))
        # Only the lower bound is certain: the reply cannot leave earlier.
        self.assertGreaterEqual(time.monotonic() - started, self.DELAY_S)
        self.assertEqual(struct.unpack_from("<I", data, 8)[0], 220)


class WrongSequenceTest(SimulatorTest):
    CONFIG = {"supplies": [HALL]}
    ARGS = ("--wrong-sequence",)

    def test_reply_carries_another_sequence_number(self):
        data, _ = self.client.ask("127.0.0.2", get_request(230))
        self.assertEqual(struct.unpack_from("<I", data, 8)[0], 230 ^ 0x80000000)
        self.assertEqual(data[12:], struct.pack("<HHI", 0x12, 0, 4660))


class ForeignSenderTest(SimulatorTest):
    CONFIG = {"supplies": [HALL, dict(STAGE, faults={"reply_from": "127.0.0.9"})]}
    BINDS = ["127.0.0.2", "127.0.0.3"]

    def test_reply_comes_from_the_foreign_address(self):
        _, sender = self.client.ask("127.0.0.3", header(0x0001, 240) + bytes(4))
        self.assertEqual(sender, ("127.0.0.9", PORT))
        _, sender = self.client.ask("127.0.0.2", header(0x0001, 241) + bytes(4))
        self.assertEqual(sender, ("127.0.0.2", PORT))


class CorruptRdmTest(SimulatorTest):
    CONFIG = RDM_CONFIG
    ARGS = ("--corrupt-rdm-checksum", "--zero-rdm-source-uid")

    def test_rdm_reply_is_damaged(self):
        data, _ = self.client.ask("127.0.0.2", header(0x0303, 250, 3)
                                  + rdm_packet(RDM_LIGHT_UID, 0x00F0, 0x20))
        reply = parse_rdm(data[12:])
        self.assertEqual(reply["checksum"], (reply["checksum_expected"] + 1) & 0xFFFF)
        self.assertEqual(reply["source"], 0)
        self.assertEqual(reply["data"], b"\x00\x01")


# ------------------------------------------------------------------ writes

# Fixed values of the command frames a fixture checks.
ADVANCED_MODE_PAYLOAD = b"ADVMOD"
CHECKSUM_BIAS = 0xA5
CONFIG_GUARD = 0x5AC3E17B


def command_frame(sequence, start_code, payload):
    """DMX data to universe 0xFFFFFFFF whose first byte is the command."""
    return header(0x0101, sequence) + struct.pack("<II", 0, 0xFFFFFFFF) + bytes([start_code]) + payload


def ee_write(sequence, serial, address, value, checksum_delta=0):
    """EEPROM write, big-endian; checksum = bias - sum of the other bytes."""
    rest = struct.pack(">HHIB", address, 1, serial, value)
    checksum = (CHECKSUM_BIAS - 0x03 - sum(rest) + checksum_delta) & 0xFF
    body = struct.pack(">II", 0, 0xFFFFFFFF) + bytes([0x8B, 0x03, checksum]) + rest
    return header(0x0101, sequence) + body


def ee_read(client, sequence, serial, address):
    data, _ = client.ask("127.0.0.2", header(0x0203, sequence) + struct.pack("<IHH", serial, address, 0))
    return data[18]


class WritesTest(SimulatorTest):
    CONFIG = {"supplies": [{
        "serial": "00A1B2C3", "address": "127.0.0.2", "name": "Hall", "universe": 7,
        "properties": {"0x0130": 0},
        "ports": [{"number": 1, "lights": [{"serial": "0A000001", "eeprom": {"64": 1}}]}],
    }]}

    def test_set_then_get_reads_the_new_value(self):
        self.client.send("127.0.0.2", header(0x0103, 100) + struct.pack("<HHI", 0x0130, 0, 4660))
        self.assertEqual(self.client.receive_all(), [])        # writes are not acknowledged
        data, _ = self.client.ask("127.0.0.2", header(0x0105, 101) + struct.pack("<HH", 0x0130, 0))
        self.assertEqual(struct.unpack_from("<I", data, 16)[0], 4660)

    def test_eeprom_write_applies_only_in_advanced_mode(self):
        # Outside advanced mode: ignored.
        self.client.send("127.0.0.2", ee_write(110, 0x0A000001, 64, 0x55))
        self.assertEqual(ee_read(self.client, 111, 0x0A000001, 64), 1)
        # Entry, a write with a wrong checksum (ignored), a good one, reset.
        self.client.send("127.0.0.2", command_frame(112, 0x7A, ADVANCED_MODE_PAYLOAD))
        self.client.send("127.0.0.2", ee_write(112, 0x0A000001, 64, 0x66, checksum_delta=1))
        self.client.send("127.0.0.2", ee_write(112, 0x0A000001, 65, 0x12))
        self.client.send("127.0.0.2", command_frame(112, 0x82, bytes([0, CHECKSUM_BIAS])))
        self.assertEqual(ee_read(self.client, 113, 0x0A000001, 64), 1)
        self.assertEqual(ee_read(self.client, 114, 0x0A000001, 65), 0x12)
        # After the reset writes are ignored again.
        self.client.send("127.0.0.2", ee_write(115, 0x0A000001, 65, 0x13))
        self.assertEqual(ee_read(self.client, 116, 0x0A000001, 65), 0x12)

    def test_name_and_universe_show_in_the_discovery_reply(self):
        name = b"Stage Left".ljust(512, b"\0")
        self.client.send("127.0.0.2", header(0x0006, 120) + struct.pack("<I", CONFIG_GUARD) + name)
        self.client.send("127.0.0.2", header(0x0005, 121) + struct.pack("<II", CONFIG_GUARD, 42))
        # Without the guard word nothing changes.
        self.client.send("127.0.0.2", header(0x0005, 122) + struct.pack("<II", 0, 43))
        data, _ = self.client.ask("127.0.0.2", header(0x0001, 123) + bytes(4))
        self.assertEqual(struct.unpack_from("<I", data, 28)[0], 42)
        self.assertTrue(data[32:].split(b"\0")[1].startswith(b"Stage Left"))


class SummaryTest(unittest.TestCase):
    def test_light_frames_are_counted_in_the_summary(self):
        config = {"supplies": [{"serial": "1", "address": "127.0.0.2"}]}
        with tempfile.TemporaryDirectory() as d:
            summary_path = os.path.join(d, "summary.json")
            sim = SimulatorProcess(config, ["127.0.0.2"], ["--summary", summary_path])
            client = Client()
            try:
                for sequence in range(5):
                    client.send("127.0.0.2", header(0x0108, sequence)
                                + struct.pack("<IBBHHH", 0xFFFFFFFF, 1, 0, 0, 3, 0) + b"abc")
                client.send("127.0.0.2", header(0x0101, 9) + struct.pack("<BBHI", 1, 0, 0, 0) + b"\0abc")
                sim.wait_for_records(6)
            finally:
                client.close()
                self.assertEqual(sim.stop(), 0)
            with open(summary_path, encoding="utf-8") as f:
                supplies = json.load(f)["supplies"]
        self.assertEqual([(s["port_out"], s["dmx_out"]) for s in supplies], [(5, 1)])

    def test_written_name_and_properties_are_in_the_summary(self):
        config = {"supplies": [{"serial": "1", "address": "127.0.0.2", "name": "Hall",
                                "properties": {"480": 0, "491": 1}}]}
        with tempfile.TemporaryDirectory() as d:
            summary_path = os.path.join(d, "summary.json")
            sim = SimulatorProcess(config, ["127.0.0.2"], ["--summary", summary_path])
            self.assertEqual(sim.stop(), 0)
            with open(summary_path, encoding="utf-8") as f:
                supply = json.load(f)["supplies"][0]
        self.assertEqual(supply["name"], "Hall")
        self.assertEqual(supply["universe"], 0)
        self.assertEqual(supply["properties"], {"480": 0, "491": 1})

    def test_terminated_the_moment_it_is_ready_still_writes_its_summary(self):
        # A signal right after "ready" is a clean stop, never a kill.
        config = {"supplies": [{"serial": "1", "address": "127.0.0.2"}]}
        for _ in range(10):
            with tempfile.TemporaryDirectory() as d:
                summary_path = os.path.join(d, "summary.json")
                sim = SimulatorProcess(config, ["127.0.0.2"], ["--summary", summary_path])
                self.assertEqual(sim.stop(), 0)
                self.assertTrue(os.path.exists(summary_path))


class CommandLineTest(unittest.TestCase):
    def run_simulator(self, config_text, *args):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "devices.json")
            with open(path, "w", encoding="utf-8") as f:
                f.write(config_text)
            return subprocess.run([sys.executable, SIMULATOR, "--config", path] + list(args),
                                  capture_output=True, text=True, timeout=30)

    def test_bad_configurations_are_refused_with_a_reason(self):
        rows = [
            ("not json", "{", "not valid JSON"),
            ("typo", '{"supplies": [{"serial": "1", "nmae": "x"}]}', "unknown key(s) nmae"),
            ("bad serial", '{"supplies": [{"serial": "XYZ"}]}', "not a hexadecimal serial"),
            ("bad mac", '{"supplies": [{"serial": "1", "mac": "00:11"}]}', "not a MAC address"),
            ("byte range", '{"supplies": [{"serial": "1", "ports": [{"lights": [{"serial": "2", '
                           '"eeprom": {"1": 256}}]}]}]}', "outside 0..255"),
            ("no address", '{"supplies": [{"serial": "1", "address": "10.0.0"}]}', "not an IPv4 address"),
            ("drop rate", '{"supplies": [{"serial": "1", "faults": {"drop_rate": 1.5}}]}', "outside 0..1"),
        ]
        for name, text, message in rows:
            with self.subTest(name):
                result = self.run_simulator(text, "--bind", "127.0.0.2")
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")

    def test_unwritable_record_file_is_refused(self):
        result = self.run_simulator('{"supplies": [{"serial": "1"}]}', "--bind", "127.0.0.2",
                                    "--record", "/nonexistent/record.jsonl")
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot open the record file /nonexistent/record.jsonl", result.stderr)

    def test_address_not_in_the_namespace_fails_to_bind(self):
        result = self.run_simulator('{"supplies": [{"serial": "1"}]}', "--bind", "198.18.0.1")
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot bind 198.18.0.1:6038", result.stderr)
        self.assertEqual(result.stdout, "")


# ------------------------------------------------------------------- TFTP

TFTP_PORT = 69


def tftp_wrq(name=b"firmware", mode=b"netascii"):
    return struct.pack(">H", 2) + name + b"\0" + mode + b"\0"


def tftp_data(block, payload):
    return struct.pack(">HH", 3, block) + payload


def tftp_ack(block):
    return struct.pack(">HH", 4, block)


class TftpTest(SimulatorTest):
    """The TFTP receiver on port 69 of a supply (RFC 1350, answered from 69)."""

    SAVE_DIR = tempfile.TemporaryDirectory()
    SAVED = os.path.join(SAVE_DIR.name, "received.bin")
    PCAP = os.path.join(SAVE_DIR.name, "tftp.pcap")
    COUNTS = os.path.join(SAVE_DIR.name, "counts.json")
    CONFIG = {"supplies": [
        {"serial": "00500001", "address": "127.0.0.4", "version_text": "Build 11\nV196866",
         "tftp": {"new_version_text": "Build 12\nV196867", "restart_ms": 300, "idle_ms": 10000,
                  "save_to": SAVED, "pcap": PCAP}},
        {"serial": "00500002", "address": "127.0.0.5",
         "tftp": {"new_version_text": "V1", "silent": True}},
        {"serial": "00500003", "address": "127.0.0.6",
         "tftp": {"new_version_text": "V1", "duplicate_ack": 1, "error_at_block": 2, "error_code": 3,
                  "error_message": "Disk full", "block_counts_to": COUNTS}}]}
    BINDS = ["127.0.0.4", "127.0.0.5", "127.0.0.6"]

    def setUp(self):
        super().setUp()
        self.tftp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.tftp.bind((CLIENT_ADDRESS, 0))

    def tearDown(self):
        self.tftp.close()
        super().tearDown()

    def exchange(self, packet, address="127.0.0.4"):
        self.tftp.sendto(packet, (address, TFTP_PORT))
        ready, _, _ = select.select([self.tftp], [], [], REPLY_WAIT_S)
        if not ready:
            return None, None
        return self.tftp.recvfrom(65535)

    def discovered_version(self):
        data, _ = self.client.ask("127.0.0.4", header(0x0001, 3) + bytes(4))
        return data[12 + 20:].split(b"\0")[0]   # after address, MAC, version, serial, universe

    def test_transfer_is_acknowledged_block_by_block_then_the_version_changes(self):
        payload = bytes(range(256)) * 2 + b"tail"
        self.assertEqual(self.exchange(tftp_wrq()), (tftp_ack(0), ("127.0.0.4", TFTP_PORT)))
        self.assertEqual(self.exchange(tftp_data(1, payload[:512]))[0], tftp_ack(1))
        # A repeated block is acknowledged again; one out of order is ignored.
        self.assertEqual(self.exchange(tftp_data(1, payload[:512]))[0], tftp_ack(1))
        self.assertEqual(self.exchange(tftp_data(5, b"x")), (None, None))
        self.assertEqual(self.discovered_version(), b"Build 11\nV196866")
        self.assertEqual(self.exchange(tftp_data(2, payload[512:]))[0], tftp_ack(2))
        with open(self.SAVED, "rb") as f:
            self.assertEqual(f.read(), payload)
        time.sleep(0.6)
        self.assertEqual(self.discovered_version(), b"Build 12\nV196867")
        with open(self.PCAP, "rb") as f:
            magic, major, minor, _, _, _, linktype = struct.unpack("<IHHiIII", f.read(24))
        self.assertEqual((magic, major, minor, linktype), (0xA1B2C3D4, 2, 4, 101))

    def test_data_without_a_write_request_gets_an_error(self):
        data, _ = self.exchange(tftp_data(1, b"x"))
        self.assertEqual(struct.unpack_from(">H", data)[0], 5)

    def test_duplicated_ack_error_and_block_counts(self):
        self.assertEqual(self.exchange(tftp_wrq(), "127.0.0.6")[0], tftp_ack(0))
        self.assertEqual(self.exchange(tftp_data(1, bytes(512)), "127.0.0.6")[0], tftp_ack(1))
        # The acknowledgement of block 1 comes twice.
        ready, _, _ = select.select([self.tftp], [], [], REPLY_WAIT_S)
        self.assertTrue(ready)
        self.assertEqual(self.tftp.recvfrom(65535)[0], tftp_ack(1))
        # Block 2 is refused with an ERROR and the transfer is over.
        self.assertEqual(self.exchange(tftp_data(2, b"x"), "127.0.0.6")[0],
                         struct.pack(">HH", 5, 3) + b"Disk full\0")
        with open(self.COUNTS) as f:
            self.assertEqual(json.load(f), {"1": 1, "2": 1})

    def test_silent_supply_answers_nothing(self):
        self.assertEqual(self.exchange(tftp_wrq(), "127.0.0.5"), (None, None))


if __name__ == "__main__":
    unittest.main()
