"""Tests of the fake keypad web server (keypadpeer.py): documents served and
updated by POSTs, the request log, and each fault mode. Needs a network
namespace of its own (loopback only)."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PORT = 18080


def exchange(request, timeout=3.0):
    """Sends raw request bytes; returns (answer bytes, seconds until the
    first byte) or (b"", None) when nothing came."""
    with socket.create_connection(("127.0.0.1", PORT), timeout=timeout) as s:
        s.sendall(request)
        start = time.monotonic()
        chunks, first = [], None
        try:
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                if first is None:
                    first = time.monotonic() - start
                chunks.append(chunk)
                if b"\r\n\r\n" in b"".join(chunks):
                    head, _, body = b"".join(chunks).partition(b"\r\n\r\n")
                    length = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
                    if len(body) >= length:
                        break
        except socket.timeout:
            pass
        return b"".join(chunks), first


def get(path):
    return ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % path).encode()


def post(path, body):
    return ("POST %s HTTP/1.1\r\nContent-Length:  %d\r\n\r\n%s" % (path, len(body), body)).encode()


def body_of(answer):
    return answer.partition(b"\r\n\r\n")[2]


class KeypadPeer:
    def __init__(self, *arguments):
        self.log = tempfile.NamedTemporaryFile(suffix=".jsonl", delete=False).name
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "keypadpeer.py"), "--bind", "127.0.0.1", "--port", str(PORT),
             "--log", self.log] + list(arguments), stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().startswith("ready")

    def entries(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        os.unlink(self.log)


class DocumentsTest(unittest.TestCase):
    def setUp(self):
        self.peer = KeypadPeer()

    def tearDown(self):
        self.peer.stop()

    def test_get_serves_document(self):
        answer, _ = exchange(get("/api/v1/status.js"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"))
        self.assertEqual(json.loads(body_of(answer)), {"active_button": 1, "light_intensity": 255})

    def test_post_updates_document_and_is_logged(self):
        answer, _ = exchange(post("/api/v1/status.js", '{"active_button":4,"save_settings":true}'))
        self.assertEqual(json.loads(body_of(answer))["active_button"], 4)
        answer, _ = exchange(get("/api/v1/status.js"))
        self.assertNotIn("save_settings", json.loads(body_of(answer)))
        entries = self.peer.entries()
        self.assertEqual([(e["method"], e["path"]) for e in entries],
                         [("POST", "/api/v1/status.js"), ("GET", "/api/v1/status.js")])
        self.assertEqual(entries[0]["header"], "POST /api/v1/status.js HTTP/1.1\r\nContent-Length:  40\r\n\r\n")
        self.assertEqual(entries[0]["body"], '{"active_button":4,"save_settings":true}')

    def test_unknown_path_is_404(self):
        answer, _ = exchange(get("/api/v1/button7.js"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 404 Not Found\r\n"))


class FaultsTest(unittest.TestCase):
    def run_fault(self, fault, request):
        peer = KeypadPeer("--fault", fault)
        try:
            return exchange(request, timeout=1.0)
        finally:
            peer.stop()

    def test_404(self):
        answer, _ = self.run_fault("404", get("/api/v1/status.js"))
        self.assertTrue(answer.startswith(b"HTTP/1.1 404 Not Found\r\n"))
        self.assertIn(b"active_button", body_of(answer))

    def test_silent(self):
        answer, first = self.run_fault("silent", get("/api/v1/status.js"))
        self.assertEqual(answer, b"")
        self.assertIsNone(first)

    def test_split(self):
        answer, _ = self.run_fault("split", get("/api/v1/status.js"))
        self.assertEqual(json.loads(body_of(answer)), {"active_button": 1, "light_intensity": 255})

    def test_crlf(self):
        answer, _ = self.run_fault("crlf", get("/api/v1/status.js"))
        self.assertTrue(body_of(answer).endswith(b"}\r\n"))


if __name__ == "__main__":
    unittest.main()
