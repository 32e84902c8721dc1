"""Tests of the simulated Tremik fixture (vyrexsim/tremik.py): the upload
state machine on its own, and one fixture behind a simulated supply."""

import struct
import unittest

from test_vyrexsim import SimulatorTest, header, parse_rdm, rdm_packet, setUpModule  # noqa: F401
from vyrexsim import tremik, wire
from vyrexsim.config import ConfigError, parse_int

FIXTURE_UID = 0x4D5400000011
SUPPLY = "127.0.0.2"

GET, SET = 0x20, 0x30


def request(pid, command_class, data=b""):
    return wire.RdmPacket.parse(rdm_packet(FIXTURE_UID, pid, command_class, data))


def upload_parameter(parameter, value=0):
    return struct.pack(">HB", value, parameter)


def fixture(**options):
    return tremik.TremikFixture(tremik.TremikConfig(options, "tremik", ConfigError, parse_int))


def prepared(**options):
    """A fixture unlocked and erased, ready for pages."""
    f = fixture(**options)
    f.answer(request(tremik.PID_UNLOCK, SET, bytes([tremik.UNLOCK_CODE])))
    f.answer(request(tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_ERASE)))
    return f


def page(index, data):
    return request(tremik.PID_PAGE_WRITE, SET, struct.pack(">H", index) + data)


class TremikFixtureTest(unittest.TestCase):
    def test_erase_needs_the_unlock_code(self):
        rows = [
            # name, unlock data, expected response type of the erase
            ("no unlock", None, wire.RESPONSE_NACK_REASON),
            ("wrong code", b"\x00", wire.RESPONSE_NACK_REASON),
            ("right code", bytes([tremik.UNLOCK_CODE]), wire.RESPONSE_ACK),
        ]
        for name, code, expected in rows:
            with self.subTest(name):
                f = fixture()
                if code is not None:
                    f.answer(request(tremik.PID_UNLOCK, SET, code))
                erase = f.answer(request(tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_ERASE)))
                self.assertEqual(erase[0], expected)

    def test_checksum_is_the_byte_sum_of_the_pages_in_order(self):
        f = prepared(page_size=2)
        f.answer(request(tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_PAGE_COUNT, 2)))
        f.answer(page(0, b"\xFF\xFF"))
        f.answer(page(1, b"\x01"))
        answer = f.answer(request(tremik.PID_UPLOAD_PARAMETER, GET, upload_parameter(tremik.PARAM_CHECKSUM)))
        self.assertEqual(answer, (wire.RESPONSE_ACK, bytes.fromhex("000001ff"), tremik.PID_UPLOAD_PARAMETER))

    def test_nacked_page_is_not_stored(self):
        f = prepared(nack_pages={"0": 2})
        f.answer(request(tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_PAGE_COUNT, 1)))
        types = [f.answer(page(0, b"\x05"))[0] for _ in range(2)]
        self.assertEqual(types, [wire.RESPONSE_NACK_REASON] * 2)
        self.assertEqual(f.checksum(), 0)
        self.assertEqual(f.answer(page(0, b"\x05"))[0], wire.RESPONSE_ACK)
        self.assertEqual(f.checksum(), 5)

    def test_dropped_page_gets_no_answer(self):
        f = prepared(drop_pages={"3": 1})
        self.assertIs(f.answer(page(3, b"\x01")), tremik.SILENT)
        self.assertEqual(f.answer(page(3, b"\x01"))[0], wire.RESPONSE_ACK)

    def test_ack_timer_page_completes_through_queued_message(self):
        f = prepared(ack_timer_pages=[1], ack_timer_estimate=20, ack_timer_polls=1)
        self.assertEqual(f.answer(page(1, b"\x01")),
                         (wire.RESPONSE_ACK_TIMER, b"\x00\x14", tremik.PID_PAGE_WRITE))
        poll = request(tremik.PID_QUEUED_MESSAGE, GET, b"\x04")
        self.assertEqual(f.answer(poll), (wire.RESPONSE_ACK_TIMER, b"\x00\x14", tremik.PID_PAGE_WRITE))
        self.assertEqual(f.answer(poll), (wire.RESPONSE_ACK, b"", tremik.PID_PAGE_WRITE))
        # Nothing is queued any more.
        self.assertEqual(f.answer(poll)[0], wire.RESPONSE_NACK_REASON)

    def test_dropped_poll_and_timed_version_read(self):
        f = prepared(ack_timer_pages=[0], drop_polls=1, ack_timer_version_reads=1)
        f.answer(page(0, b"\x01"))
        poll = request(tremik.PID_QUEUED_MESSAGE, GET, b"\x04")
        self.assertIs(f.answer(poll), tremik.SILENT)
        self.assertEqual(f.answer(poll)[0], wire.RESPONSE_ACK)
        version = request(tremik.PID_SOFTWARE_VERSION_LABEL, GET)
        self.assertEqual([f.answer(version)[0] for _ in range(2)], [wire.RESPONSE_ACK_TIMER, wire.RESPONSE_ACK])

    def test_nacked_poll_names_the_page_write(self):
        f = prepared(ack_timer_pages=[0], nack_polls=1)
        f.answer(page(0, b"\x01"))
        poll = request(tremik.PID_QUEUED_MESSAGE, GET, b"\x04")
        self.assertEqual(f.answer(poll), (wire.RESPONSE_NACK_REASON, b"\x00\x02", tremik.PID_PAGE_WRITE))

    def test_reset_is_silent_and_changes_the_version(self):
        f = fixture(version="1.0", new_version="2.0")
        version = request(tremik.PID_SOFTWARE_VERSION_LABEL, GET)
        self.assertEqual(f.answer(version)[1], b"1.0")
        self.assertIs(f.answer(request(tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_RESET))),
                      tremik.SILENT)
        self.assertEqual(f.answer(version)[1], b"2.0")

    def test_device_info_layout(self):
        f = fixture(model_id=98, software_version_id="0x01020304")
        _, data, _ = f.answer(request(tremik.PID_DEVICE_INFO, GET))
        self.assertEqual(data[:10], bytes.fromhex(
            "0100"          # RDM protocol version 1.0
            "0062"          # device model ID 98
            "0101"          # product category: fixture
            "01020304"))    # software version ID
        self.assertEqual(len(data), 19)

    def test_unknown_keys_are_refused(self):
        with self.assertRaises(ConfigError):
            fixture(pages=3)


class TremikSimulatorTest(SimulatorTest):
    CONFIG = {"supplies": [{
        "serial": "00500001", "address": SUPPLY, "discovery_reply": 3,
        "ports": [{"number": 1, "type": "RDM", "lights": [{
            "serial": "4D5400000011", "kind": "rdm",
            "tremik": {"page_size": 32, "ack_timer_pages": [0]}}]}]}]}

    def rdm(self, msg_type, sequence, packet):
        data, _ = self.client.ask(SUPPLY, header(msg_type, sequence, 3) + packet)
        self.assertEqual(struct.unpack_from("<HHI", data, 4), (3, msg_type + 1, sequence))
        return parse_rdm(data[12:])

    def test_upload_through_the_supply(self):
        reply = self.rdm(0x0303, 10, rdm_packet(FIXTURE_UID, tremik.PID_UPLOAD_PARAMETER, GET,
                                                upload_parameter(tremik.PARAM_PAGE_SIZE)))
        self.assertEqual((reply["response_type"], reply["data"]), (0, b"\x20"))
        self.rdm(0x0305, 11, rdm_packet(FIXTURE_UID, tremik.PID_UNLOCK, SET, bytes([tremik.UNLOCK_CODE])))
        self.rdm(0x0305, 12, rdm_packet(FIXTURE_UID, tremik.PID_UPLOAD_PARAMETER, SET,
                                        upload_parameter(tremik.PARAM_ERASE)))
        reply = self.rdm(0x0305, 13, rdm_packet(FIXTURE_UID, tremik.PID_PAGE_WRITE, SET, b"\x00\x00\x07"))
        self.assertEqual(reply["response_type"], wire.RESPONSE_ACK_TIMER)
        # The queued answer names the page-write PID, not QUEUED_MESSAGE.
        reply = self.rdm(0x0303, 14, rdm_packet(FIXTURE_UID, tremik.PID_QUEUED_MESSAGE, GET, b"\x04"))
        self.assertEqual((reply["response_type"], reply["pid"], reply["command_class"]),
                         (wire.RESPONSE_ACK, tremik.PID_PAGE_WRITE, 0x21))
        self.client.send(SUPPLY, header(0x0305, 15, 3) + rdm_packet(
            FIXTURE_UID, tremik.PID_UPLOAD_PARAMETER, SET, upload_parameter(tremik.PARAM_RESET)))
        self.assertEqual(self.client.receive_all(), [])


if __name__ == "__main__":
    unittest.main()
