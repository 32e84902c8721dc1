"""Tests of the simulated fixtures' secure DMX boot loader (vyrexsim/securedmx.py).

Like test_vyrexsim they run in a network namespace of their own and talk to
the simulator over loopback; the frames are built here with struct from the
command-frame tables.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from test_vyrexsim import (ADVANCED_MODE_PAYLOAD, CHECKSUM_BIAS, SIMULATOR, Client, SimulatorProcess,
                           SimulatorTest, command_frame, ee_read, ee_write, setUpModule)  # noqa: F401

SERIAL = 0x0A600001
OTHER = 0x0A600002
FLAGS = ((0x30, 0xB0), (0x31, 0x07))
OLD_VERSION = 259
NEW_VERSION = 260


def signed_sum_checksum(covered):
    total = 0
    for b in covered:
        total += b - 256 if b > 127 else b
    return struct.pack(">H", (-total) & 0xFFFF)


def bootloader_control(serial, command):
    covered = struct.pack(">IB", serial, command) + bytes(258)
    return covered + signed_sum_checksum(covered)


def bootloader_page(serial, page, data, checksum_delta=0):
    padded = data.ljust(256, b"\0")
    checksum = bytearray(signed_sum_checksum(padded))
    checksum[1] = (checksum[1] + checksum_delta) & 0xFF
    return struct.pack(">IBH", serial, 2, page) + padded + bytes(checksum)


def version_of(client, serial):
    return ee_read(client, 1, serial, 16) | (ee_read(client, 2, serial, 17) << 8)


class SecureBootloaderTest(SimulatorTest):
    IMAGE_DIR = tempfile.TemporaryDirectory()
    IMAGE_PATH = os.path.join(IMAGE_DIR.name, "image.bin")
    CONFIG = {"supplies": [{
        "serial": "00600001", "address": "127.0.0.2",
        "ports": [{"number": 1, "lights": [
            {"serial": "0A600001", "eeprom": {"16": OLD_VERSION & 0xFF, "17": OLD_VERSION >> 8},
             "secure": {"new_version": NEW_VERSION, "version_addresses": [16, 17],
                        "save_image_to": IMAGE_PATH}},
            {"serial": "0A600002", "eeprom": {"16": OLD_VERSION & 0xFF, "17": OLD_VERSION >> 8},
             "secure": {"new_version": NEW_VERSION, "version_addresses": [16, 17]}}]}],
    }]}

    def send(self, sequence, start_code, payload):
        self.client.send("127.0.0.2", command_frame(sequence, start_code, payload))

    def prepare(self, serial, save=True, flags=FLAGS):
        self.send(10, 0x7A, ADVANCED_MODE_PAYLOAD)
        for address, value in flags:
            self.client.send("127.0.0.2", ee_write(11, serial, address, value))
        if save:
            self.send(12, 0x83, bytes([0x0A, 0x00]))
        self.send(12, 0x82, bytes([0, CHECKSUM_BIAS]))
        self.send(13, 0x66, bootloader_control(serial, 1))

    def test_full_dialogue_installs_the_image_and_the_new_version(self):
        self.assertEqual(version_of(self.client, SERIAL), OLD_VERSION)
        self.prepare(SERIAL)
        image = bytes(range(256)) + b"tail"
        self.send(14, 0x66, bootloader_page(SERIAL, 0, image[:256]))
        self.send(15, 0x66, bootloader_page(SERIAL, 1, image[256:]))
        self.send(16, 0x66, bootloader_control(SERIAL, 3))
        self.assertEqual(version_of(self.client, SERIAL), NEW_VERSION)
        with open(self.IMAGE_PATH, "rb") as f:
            self.assertEqual(f.read(), image[:256] + image[256:].ljust(256, b"\0"))
        # The flags are cleared once the image is taken.
        self.assertEqual(ee_read(self.client, 3, SERIAL, 0x30), 0xFF)

    def test_broken_dialogues_keep_the_old_firmware(self):
        cases = {
            "no save before the reset": dict(save=False),
            "wrong flag value": dict(flags=((0x30, 0xB0), (0x31, 0x08))),
        }
        for name, options in cases.items():
            with self.subTest(name):
                self.prepare(OTHER, **options)
                self.send(20, 0x66, bootloader_page(OTHER, 0, b"x" * 256))
                self.send(21, 0x66, bootloader_control(OTHER, 3))
                self.assertEqual(version_of(self.client, OTHER), OLD_VERSION)
        with self.subTest("page with a bad checksum"):
            self.prepare(OTHER)
            self.send(22, 0x66, bootloader_page(OTHER, 0, b"x" * 256, checksum_delta=1))
            self.send(23, 0x66, bootloader_control(OTHER, 3))
            self.assertEqual(version_of(self.client, OTHER), OLD_VERSION)


class SecureSummaryTest(unittest.TestCase):
    def test_summary_logs_the_frames_a_fixture_received(self):
        config = {"supplies": [{"serial": "00600001", "address": "127.0.0.2", "ports": [{"lights": [
            {"serial": "0A600001", "secure": {"new_version": 1, "version_addresses": [16]}}]}]}]}
        with tempfile.TemporaryDirectory() as d:
            summary_path = os.path.join(d, "summary.json")
            sim = SimulatorProcess(config, ["127.0.0.2"], ["--summary", summary_path])
            client = Client()
            try:
                client.send("127.0.0.2", command_frame(1, 0x7A, ADVANCED_MODE_PAYLOAD))
                client.send("127.0.0.2", command_frame(2, 0x66, bootloader_control(SERIAL, 1)))
                # A boot-loader frame for another fixture is not in this one's log.
                client.send("127.0.0.2", command_frame(3, 0x66, bootloader_control(OTHER, 1)))
                client.receive_all()
            finally:
                client.close()
                self.assertEqual(sim.stop(), 0)
            with open(summary_path, encoding="utf-8") as f:
                fixtures = json.load(f)["supplies"][0]["secure"]
        self.assertEqual(len(fixtures), 1)
        self.assertEqual(fixtures[0]["serial"], "0A600001")
        self.assertEqual([(e["start_code"], e["command"]) for e in fixtures[0]["log"]],
                         [(0x7A, None), (0x66, 1)])

    def test_bad_secure_configuration_is_refused(self):
        config = {"supplies": [{"serial": "1", "address": "127.0.0.2", "ports": [{"lights": [
            {"serial": "0A600001", "secure": {"new_version": 1, "version_adresses": [16]}}]}]}]}
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "devices.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(config, f)
            result = subprocess.run([sys.executable, SIMULATOR, "--config", path],
                                    capture_output=True, text=True, timeout=10)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("version_adresses", result.stderr)


if __name__ == "__main__":
    unittest.main()
