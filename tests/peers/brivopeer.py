#!/usr/bin/env python3
"""The Brivo player, emulated on a pseudo-terminal (standard library only).

Opens a pty pair, prints the device path of its slave side on the first line
of stdout, and answers framed requests on the master side like the player:
an acknowledgement frame (body 00 00 00 00), then the reply in one frame of
kind 0. Everything it receives is checked: the frame kind, the 0x0050
marker, the length, the checksum, the request line, the Host and User-Agent
lines and the Content-Length. Every request is logged on stdout as
"REQUEST <method> <path> <body>" (the pass-through body in hex); every
problem as "ERROR <text>".

Faults, set on the command line or at run time by lines on stdin (each
answered by "OK <line>"):
  badacks N        the next N acknowledgements carry 00 00 00 01
  split on|off     replies come as a kind-1 frame and a kind-0 frame
  silent on|off    nothing is answered
  badchecksum N    the next N reply frames carry a wrong checksum
  firmware TEXT    the descriptor's firmware text
The peer ends when stdin closes.
"""
import argparse
import json
import os
import select
import struct
import sys
import tty

HOST = "player.local"
USER_AGENT = "Frescal/3.0"
MARKER = 0x0050
OK_BODY = b"\x00\x00\x00\x00"
BAD_BODY = b"\x00\x00\x00\x01"


def checksum(frame):
    data = bytearray(frame)
    data[6:8] = b"\x00\x00"
    total = 0
    for i in range(0, len(data) - 1, 2):
        total += data[i] | data[i + 1] << 8
        if total > 0xFFFF:
            total = (total & 0xFFFF) + 1
    if len(data) % 2:
        total += data[-1] << 8
        if total > 0xFFFF:
            total = (total & 0xFFFF) + 1
    return ~total & 0xFFFF


def build(kind, body, damage=False):
    frame = bytearray(struct.pack("<HHHH", kind, MARKER, len(body) + 8, 0) + body)
    value = checksum(frame) ^ (0x1111 if damage else 0)
    frame[6:8] = struct.pack("<H", value)
    return bytes(frame)


class Player:
    def __init__(self, args):
        self.bad_acks = args.badacks
        self.split = args.split
        self.silent = args.silent
        self.bad_checksums = args.badchecksum
        self.firmware = args.firmware
        self.serial = args.serial
        self.stream = "active_effect"
        self.effect = "color_wash"
        self.buffer = b""

    def log(self, line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def control(self, line):
        words = line.split()
        if len(words) == 2:
            name, value = words
            if name == "badacks":
                self.bad_acks = int(value)
            elif name == "split":
                self.split = value == "on"
            elif name == "silent":
                self.silent = value == "on"
            elif name == "badchecksum":
                self.bad_checksums = int(value)
            elif name == "firmware":
                self.firmware = value
        self.log("OK " + line)

    def feed(self, data):
        self.buffer += data
        out = b""
        while len(self.buffer) >= 8:
            kind, marker, length, stored = struct.unpack("<HHHH", self.buffer[:8])
            if length < 8:
                self.log("ERROR frame length %d" % length)
                self.buffer = b""
                break
            if len(self.buffer) < length:
                break
            frame, self.buffer = self.buffer[:length], self.buffer[length:]
            if kind != 0:
                self.log("ERROR request kind %d" % kind)
            if marker != MARKER:
                self.log("ERROR marker %04x" % marker)
            if (stored if stored != 0xFFFF else 0) != (checksum(frame) if checksum(frame) != 0xFFFF else 0):
                self.log("ERROR request checksum")
                continue
            out += self.request(frame[8:])
        return out

    def request(self, body):
        head, sep, content = body.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        if not sep or len(parts) != 3 or parts[2] != "HTTP/1.1":
            self.log("ERROR request line %r" % lines[0])
            return b""
        method, path = parts[0], parts[1]
        if "Host: " + HOST not in lines[1:] or "User-Agent: " + USER_AGENT not in lines[1:]:
            self.log("ERROR header lines %r" % lines[1:])
        if method == "POST":
            declared = [l for l in lines[1:] if l.startswith("Content-Length: ")]
            if not declared or int(declared[0][16:]) != len(content):
                self.log("ERROR content length %r for %d bytes" % (declared, len(content)))
        shown = content.hex() if path == "/v1/passthrough.bin" else content.decode("latin-1")
        self.log("REQUEST %s %s %s" % (method, path, shown))
        if self.silent:
            return b""
        reply = self.answer(method, path, content)
        if self.bad_acks > 0:
            self.bad_acks -= 1
            return build(0, BAD_BODY)
        return build(0, OK_BODY) + self.frames(reply)

    def answer(self, method, path, content):
        if method == "GET" and path == "/v1/descriptor.json":
            document = {"serial_number": self.serial, "product_string": "Brivo Player",
                        "production_date": "2024-03-15", "firmware_version": self.firmware}
        elif method == "GET" and path == "/v1/playback.json":
            document = {"active_effect": self.effect, "output_stream": self.stream}
        elif method == "POST" and path == "/v1/playback.json":
            try:
                update = json.loads(content.decode("latin-1"))
            except ValueError:
                self.log("ERROR playback body %r" % content)
                update = {}
            self.stream = update.get("output_stream", self.stream)
            self.effect = update.get("active_effect", self.effect)
            document = {"result": "ok"}
        elif method == "POST" and path == "/v1/passthrough.bin":
            document = {"result": "ok"}
        else:
            return b"HTTP/1.1 404 Not Found\r\n\r\n"
        return b"HTTP/1.1 200 OK\r\n\r\n" + json.dumps(document, separators=(",", ":")).encode()

    def frames(self, reply):
        pieces = [(1, reply[: len(reply) // 2]), (0, reply[len(reply) // 2:])] if self.split else [(0, reply)]
        out = b""
        for kind, body in pieces:
            damage = self.bad_checksums > 0
            if damage:
                self.bad_checksums -= 1
            out += build(kind, body, damage)
        return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--badacks", type=int, default=0)
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--badchecksum", type=int, default=0)
    parser.add_argument("--firmware", default="V3P12")
    parser.add_argument("--serial", default="00ABCDEF")
    player = Player(parser.parse_args())

    master, slave = os.openpty()
    tty.setraw(slave)
    tty.setraw(master)
    player.log(os.ttyname(slave))
    control = b""
    while True:
        readable, _, _ = select.select([master, sys.stdin.buffer], [], [], 1.0)
        if sys.stdin.buffer in readable:
            data = os.read(sys.stdin.fileno(), 4096)
            if not data:
                return 0
            control += data
            while b"\n" in control:
                line, control = control.split(b"\n", 1)
                player.control(line.decode().strip())
        if master in readable:
            try:
                data = os.read(master, 65536)
            except OSError:
                continue
            answer = player.feed(data)
            if answer:
                os.write(master, answer)


if __name__ == "__main__":
    sys.exit(main())
