#!/usr/bin/env python3
"""A fake wall keypad web server for the lab tests (standard library only).

Serves GET and POST of /api/v1/{ifconfig,status,ambient,support,reset,
button1..button6}.js from JSON documents (built-in defaults, or a --config
file holding an object per document name), applies the members of a POSTed
object to its document, and logs every request as one JSON line: time stamp,
method, path, the raw header text and the body.

Faults: --fault 404 (every answer is 404 with a JSON body), silent (accept,
read, never answer), split (the answer in two writes 50 ms apart), crlf (the
body ends in a line break).

Runs only in a network namespace whose addresses are all loopback or lab
addresses (a lab namespace or `unshare -n`). Prints "ready <port>" once it
listens.
"""
import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vyrexsim.server import foreign_addresses  # noqa: E402

DOCUMENTS = {
    "ifconfig": {"id_string": "Keypad", "universe": 0, "vyrex_version": 1, "num_ports": 1, "num_lights": 1,
                 "ui_mode": 1, "lock_out": False, "tonalock_profile": 0, "dmx_unicast": False},
    "status": {"active_button": 1, "light_intensity": 255},
    "ambient": {"nightlight_enabled": True, "ambient_nightlight": 15, "ambient_low": 9, "ambient_high": 15},
    "support": {"buzzer_enabled": False, "prox_enabled": False, "startup_button": 1},
    "reset": {},
}
for n in range(1, 7):
    DOCUMENTS["button%d" % n] = {"effect_name": "fixed-color", "hue": 0, "saturation": 255, "intensity": 255,
                                 "x": 0, "y": 0, "button_enabled": True}


class Keypad:
    def __init__(self, documents, log_path, fault):
        self.documents = documents
        self.fault = fault
        self.lock = threading.Lock()
        self.log_path = log_path

    def record(self, method, path, header, body):
        line = json.dumps({"time": time.time(), "method": method, "path": path,
                           "header": header.decode("latin-1"), "body": body.decode("utf-8", "replace")})
        # Opened per line, so that a test may remove the log between cases.
        with self.lock:
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as log:
                    log.write(line + "\n")

    def answer(self, method, path, body):
        name = path.rsplit("/", 1)[-1]
        if not (path.startswith("/api/v1/") and name.endswith(".js")):
            return 404, {"error": "not found"}
        name = name[:-3]
        with self.lock:
            if name not in self.documents:
                return 404, {"error": "not found"}
            if method == "POST":
                try:
                    posted = json.loads(body.decode("utf-8") or "{}")
                except ValueError:
                    return 400, {"error": "bad json"}
                if isinstance(posted, dict):
                    self.documents[name].update({k: v for k, v in posted.items() if k != "save_settings"})
            return 200, dict(self.documents[name])


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None
            data += chunk
        header, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in header.split(b"\r\n")[1:]:
            key, _, value = line.partition(b":")
            if key.strip().lower() == b"content-length":
                length = int(value.strip() or b"0")
        while len(body) < length:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            body += chunk
        return header + b"\r\n\r\n", body

    def handle(self):
        keypad = self.server.keypad
        request = self.read_request()
        if request is None:
            return
        header, body = request
        method, path = (header.split(b" ") + [b"", b""])[:2]
        method, path = method.decode("latin-1"), path.decode("latin-1")
        keypad.record(method, path, header, body)
        if keypad.fault == "silent":
            time.sleep(30)
            return
        status, document = keypad.answer(method, path, body)
        if keypad.fault == "404":
            status = 404
        text = json.dumps(document, separators=(",", ":")).encode("utf-8")
        if keypad.fault == "crlf":
            text += b"\r\n"
        reason = {200: "OK", 400: "Bad Request", 404: "Not Found"}[status]
        answer = (b"HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                  % (status, reason.encode(), len(text))) + text
        if keypad.fault == "split":
            self.request.sendall(answer[:len(answer) // 2])
            time.sleep(0.05)
            self.request.sendall(answer[len(answer) // 2:])
        else:
            self.request.sendall(answer)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main(argv):
    parser = argparse.ArgumentParser(description="fake wall keypad web server (lab only)")
    parser.add_argument("--bind", default="0.0.0.0")
    parser.add_argument("--port", type=int, default=80)
    parser.add_argument("--config", help="JSON object: document name -> document")
    parser.add_argument("--log", help="append one JSON line per request here")
    parser.add_argument("--fault", choices=["404", "silent", "split", "crlf"])
    args = parser.parse_args(argv)
    foreign = foreign_addresses()
    if foreign is None or foreign:
        print("keypadpeer: refusing to run: this network namespace holds addresses outside the lab ranges; "
              "start it inside a lab namespace or `unshare -n`", file=sys.stderr)
        return 2
    documents = json.loads(json.dumps(DOCUMENTS))
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            for name, document in json.load(f).items():
                documents.setdefault(name, {}).update(document)
    server = Server((args.bind, args.port), Handler)
    server.keypad = Keypad(documents, args.log, args.fault)
    print("ready %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
