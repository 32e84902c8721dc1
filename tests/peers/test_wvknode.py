"""Tests of the simulator's Wvk node (vyrexsim/wvknode.py) without sockets.

Requests are built here with struct straight from the wire tables (header,
E1.20 packet) and handed to the supply model; replies are decoded the same
way. The boot-load dialogue is walked in order, then each refusal the node
answers is checked on its own.
"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vyrexsim import config  # noqa: E402
from vyrexsim.devices import SupplyModel  # noqa: E402

MAGIC = 0x4ADC0104
RDM_GET = 0x0303
RDM_SET = 0x0305
NODE = 0x000000130001
CONTROLLER = 0x7A5100005357
TARGETS = [0x7A5140000001 + i for i in range(3)]


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def request(msg_type, destination, pid, data=b"", sequence=1):
    command_class = 0x30 if msg_type == RDM_SET else 0x20
    body = struct.pack(">BBBHIHIBBBHBHB", 0xCC, 0x01, 24 + len(data), destination >> 32,
                       destination & 0xFFFFFFFF, CONTROLLER >> 32, CONTROLLER & 0xFFFFFFFF,
                       0, 0, 0, 0, command_class, pid, len(data)) + data
    body += struct.pack(">H", sum(body) & 0xFFFF)
    return struct.pack("<IHHI", MAGIC, 3, msg_type, sequence), body


def make_model(wvk=None, old_version="0005 01 05"):
    lights = [{"serial": "%012X" % t, "kind": "wvk", "rdm": {"0x80C0": old_version}} for t in TARGETS]
    obj = {"supplies": [{"serial": "00130001", "address": "198.18.0.2",
                         "ports": [{"number": 1, "type": "WVK", "lights": lights}],
                         "wvk": wvk or {}}]}
    network = config.Network(obj, None)
    return SupplyModel(network.supplies[0], 40)


class Node:
    """Sends one request to the model and decodes its single reply."""

    def __init__(self, model):
        self.model = model

    def ask(self, msg_type, pid, data=b"", destination=NODE):
        head, body = request(msg_type, destination, pid, data)
        header = config.wire.Header.parse(head)
        replies = self.model.handle(header, body)
        if not replies:
            return None
        packet = replies[0].data[12:]
        pdl = packet[23]
        response_type = packet[16]
        return response_type, bytes(packet[24:24 + pdl])

    def set(self, pid, data=b""):
        return self.ask(RDM_SET, pid, data)

    def get(self, pid, destination=NODE):
        return self.ask(RDM_GET, pid, destination=destination)


def serial_list(chunk, serials):
    return bytes([chunk, len(serials)]) + b"".join(struct.pack(">HI", s >> 32, s & 0xFFFFFFFF)
                                                     for s in serials)


def image_info(image, version=6, sft=5):
    return struct.pack(">QQQQ", len(image), crc16(image), version, sft)


class WvkNodeTests(unittest.TestCase):
    def test_whole_dialogue_updates_the_targets(self):
        node = Node(make_model({"flash_block_size": 300, "hold_ms": 7, "begin_wait": 3,
                                "status_polls": 1, "busy_modes": 1, "keep_old": ["%012X" % TARGETS[2]]}))
        image = bytes(range(256)) * 2 + b"xyz"
        self.assertEqual(node.set(0xF008, b"WVBL"), (0, b""))
        self.assertEqual(node.set(0xF000, serial_list(0, TARGETS[:2])), (0, b"\x02"))
        self.assertEqual(node.set(0xF000, serial_list(1, TARGETS[2:])), (0, b"\x03"))
        self.assertEqual(node.set(0xF003, image_info(image)), (0, struct.pack(">H", 300)))
        offset = 0
        for index, length in enumerate([228, 72, 215]):
            block = image[offset:offset + length]
            self.assertEqual(node.set(0xF004, struct.pack(">HB", index, length) + block),
                             (0, struct.pack(">Hi", index, 7)))
            offset += length
        self.assertEqual(node.set(0xF006), (0, struct.pack(">H", 3)))
        self.assertEqual(node.get(0xF007), (0, bytes([3, 1]) + bytes(8) + b"\x01"))
        self.assertEqual(node.get(0xF007), (0, bytes([3, 3]) + bytes(8) + b"\x02"))
        self.assertEqual(node.get(0x8204), (0, b"\x01"))
        self.assertEqual(node.get(0x8204), (0, b"\x00"))
        # SFT 5, variant 1, version 6 on the updated targets; the kept one is old.
        self.assertEqual(node.get(0x80C0, TARGETS[0]), (0, bytes.fromhex("0005 01 06")))
        self.assertEqual(node.get(0x80C0, TARGETS[2]), (0, bytes.fromhex("0005 01 05")))

    def test_refusals(self):
        cases = [
            ("wrong entry word", [(0xF008, b"WVBX")], 0),
            ("second entry", [(0xF008, b"WVBL"), (0xF008, b"WVBL")], 4),
            ("list before entry", [(0xF000, serial_list(0, TARGETS))], 4),
            ("unknown serial", [(0xF008, b"WVBL"), (0xF000, serial_list(0, [0x7A5149999999]))], 9),
            ("chunk out of order", [(0xF008, b"WVBL"), (0xF000, serial_list(1, TARGETS))], 6),
            ("short image info", [(0xF008, b"WVBL"), (0xF003, bytes(31))], 1),
            ("block crossing a flash block",
             [(0xF008, b"WVBL"), (0xF003, image_info(bytes(400))), (0xF004, struct.pack(">HB", 0, 228) + bytes(228)),
              (0xF004, struct.pack(">HB", 1, 100) + bytes(100))], 6),
            ("begin before the whole image",
             [(0xF008, b"WVBL"), (0xF003, image_info(bytes(400))), (0xF006, b"")], 4),
        ]
        for name, steps, code in cases:
            with self.subTest(name):
                node = Node(make_model({"flash_block_size": 300}))
                for pid, data in steps[:-1]:
                    self.assertEqual(node.set(pid, data)[0], 0)
                pid, data = steps[-1]
                self.assertEqual(node.set(pid, data), (2, struct.pack(">H", code)))

    def test_a_node_may_take_part_of_a_packet(self):
        node = Node(make_model({"accept_at_most": 2}))
        node.set(0xF008, b"WVBL")
        self.assertEqual(node.set(0xF000, serial_list(0, TARGETS)), (0, b"\x02"))
        self.assertEqual(node.set(0xF000, serial_list(1, TARGETS[2:])), (0, b"\x03"))

    def test_wrong_crc_fails_the_begin(self):
        node = Node(make_model({"flash_block_size": 300}))
        image = bytes(range(10))
        node.set(0xF008, b"WVBL")
        node.set(0xF003, struct.pack(">QQQQ", len(image), crc16(image) ^ 1, 6, 5))
        node.set(0xF004, struct.pack(">HB", 0, len(image)) + image)
        self.assertEqual(node.set(0xF006), (2, struct.pack(">H", 2)))

    def test_injected_nack_and_silence(self):
        node = Node(make_model({"nack": {"0xF003": 6}, "silent": ["0xF004"]}))
        node.set(0xF008, b"WVBL")
        self.assertEqual(node.set(0xF003, image_info(b"abc")), (2, struct.pack(">H", 6)))
        self.assertIsNone(node.set(0xF004, struct.pack(">HB", 0, 3) + b"abc"))

    def test_other_pids_go_to_the_supply_table(self):
        node = Node(make_model())
        self.assertEqual(node.get(0x0060), (2, b"\x00\x00"))

    def test_unknown_keys_are_refused(self):
        with self.assertRaises(config.ConfigError):
            make_model({"flash_block": 300})


if __name__ == "__main__":
    unittest.main()
