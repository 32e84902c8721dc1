#!/usr/bin/env python3
"""A simulated Pharos and Qmt lighting controller for tests.

Pharos: listens for the 6-byte discover datagram (01 01 00 06 00 F8) on the
Pharos port (joining group 239.192.38.7 when the port is 38007) and answers
with a discover reply (to the group when the discover came from port 38007,
else to its sender): type 0x0102, the total length (16 bits, these four
bytes included) and the UTF-8 pairs text "(key=value),(key=value)...". It serves
HTTP GET /api/system with the JSON given by --system-body and GET
/api/controller with the JSON given by --controller-body (404 without one,
answered after --controller-delay-ms), or hangs, with --http-hang, to test the
client's time-out.

Qmt: listens on the Qmt broadcast port for the discover line
"3166485691:1:<address>:<port>\\n" and answers to that address and port with
"3166485691:1:<own address>:<--qmt-answer-port>\\n".

Every event is printed on stdout as one JSON line; {"event": "ready"} tells
that the sockets are open.
"""

import argparse
import http.server
import json
import socket
import struct
import sys
import threading
import time

from vyrexsim.server import foreign_addresses, in_lab

PHAROS_GROUP = "239.192.38.7"
PHAROS_PORT = 38007
DISCOVER = bytes.fromhex("0101000600f8")
QMT_MARKER = "3166485691"

lock = threading.Lock()


def log(event, **fields):
    fields["event"] = event
    with lock:
        print(json.dumps(fields, sort_keys=True), flush=True)


def pharos_reply(pairs):
    text = ",".join("(%s=%s)" % (key, value) for key, value in pairs).encode("utf-8")
    return struct.pack(">HH", 0x0102, len(text) + 4) + text


def udp_socket(address, port, group=None):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    if group:
        sock.bind(("", port))
        membership = socket.inet_aton(group) + socket.inet_aton(address)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    else:
        sock.bind(("" if port else address, port))
    return sock


def serve_pharos(args, sock):
    pairs = [tuple(p.split("=", 1)) for p in args.pair]
    while True:
        data, sender = sock.recvfrom(9000)
        if data != DISCOVER:
            log("pharos-ignored", sender=sender[0], size=len(data))
            continue
        log("pharos-discover", sender=sender[0], port=sender[1])
        reply = pharos_reply(pairs)
        # Like an mDNS responder: a discover from the Pharos port is answered
        # to the group, any other to its sender.
        destination = (PHAROS_GROUP, PHAROS_PORT) if sender[1] == PHAROS_PORT else sender
        for _ in range(args.repeat_answer):
            sock.sendto(reply, destination)


def serve_qmt(args, sock):
    while True:
        data, sender = sock.recvfrom(9000)
        fields = data.decode("latin-1").rstrip("\n").split(":")
        if len(fields) != 4 or fields[0] != QMT_MARKER or not data.endswith(b"\n"):
            log("qmt-ignored", sender=sender[0], data=data.decode("latin-1"))
            continue
        log("qmt-discover", sender=sender[0], line=data.decode("latin-1"))
        if not in_lab(fields[2]) or not fields[3].isdigit() or not 0 < int(fields[3]) < 65536:
            log("qmt-refused", line=data.decode("latin-1"))
            continue
        answer = "%s:1:%s:%d\n" % (QMT_MARKER, args.address, args.qmt_answer_port)
        sock.sendto(answer.encode("latin-1"), (fields[2], int(fields[3])))


def http_handler(args):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            log("http-get", path=self.path)
            if args.http_hang:
                time.sleep(3600)
                return
            if self.path == "/api/controller" and args.controller_body is not None:
                time.sleep(args.controller_delay_ms / 1000.0)
                body = args.controller_body.encode("utf-8")
            elif self.path == "/api/system":
                body = args.system_body.encode("utf-8")
            else:
                self.send_error(404)
                return
            self.send_response(args.http_status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *unused):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", required=True, help="own IPv4 address")
    parser.add_argument("--pharos-port", type=int, default=PHAROS_PORT)
    parser.add_argument("--pair", action="append", default=[], help="key=value of the discover reply")
    parser.add_argument("--repeat-answer", type=int, default=1)
    parser.add_argument("--http-port", type=int, default=80, help="HTTP port (-1: no HTTP)")
    parser.add_argument("--system-body", default="{}")
    parser.add_argument("--controller-body", help="answer of /api/controller (none: 404)")
    parser.add_argument("--controller-delay-ms", type=int, default=0, help="delay before that answer")
    parser.add_argument("--http-status", type=int, default=200)
    parser.add_argument("--http-hang", action="store_true")
    parser.add_argument("--qmt-port", type=int, default=6775, help="Qmt broadcast port (-1: no Qmt)")
    parser.add_argument("--qmt-answer-port", type=int, default=9000)
    args = parser.parse_args()
    foreign = foreign_addresses()
    if foreign is None or foreign or not in_lab(args.address):
        print("controllerpeer: runs only in a lab namespace (foreign addresses: %s)" % foreign, file=sys.stderr)
        return 1

    threads = []
    group = PHAROS_GROUP if args.pharos_port == PHAROS_PORT else None
    pharos = udp_socket(args.address, args.pharos_port, group)
    threads.append(threading.Thread(target=serve_pharos, args=(args, pharos), daemon=True))
    ready = {"address": args.address, "pharos_port": pharos.getsockname()[1]}
    if args.qmt_port >= 0:
        qmt = udp_socket(args.address, args.qmt_port)
        threads.append(threading.Thread(target=serve_qmt, args=(args, qmt), daemon=True))
        ready["qmt_port"] = qmt.getsockname()[1]
    if args.http_port >= 0:
        server = http.server.ThreadingHTTPServer((args.address, args.http_port), http_handler(args))
        server.daemon_threads = True
        threads.append(threading.Thread(target=server.serve_forever, daemon=True))
        ready["http_port"] = server.server_address[1]
    for thread in threads:
        thread.start()
    log("ready", **ready)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
