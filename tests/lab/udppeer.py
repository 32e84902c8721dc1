#!/usr/bin/env python3
"""A small UDP peer for network-lab tests, run inside a peer namespace.

It listens on the given ports (and multicast groups) and reports every
datagram as one JSON line on standard output; it sends datagrams when told to
on standard input. Written with the standard socket module only.

  udppeer.py --listen 6038 --listen 5568 --join 239.192.38.7:38007 --iface 198.18.0.2

Output lines (one JSON object each):
  {"event": "ready"}
  {"event": "recv", "port": 6038, "from": "198.18.0.1", "sport": 41234,
   "to": "198.18.0.255", "hex": "0401dc4a..."}
  {"event": "sent", "sport": 40000, "bytes": 12}     (or "error": text)
Input lines:
  {"cmd": "send", "to": "198.18.0.1", "port": 5568, "hex": "...", "sport": 40000}
  {"cmd": "quit"}
"to" is the destination address of the datagram as received (IP_PKTINFO), so
a directed broadcast, the limited broadcast and a unicast can be told apart.
"""
import argparse
import json
import os
import select
import socket
import struct
import sys

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
RECV_SIZE = 65535


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def make_socket(port, address=""):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    sock.bind((address, port))
    return sock


def destination(ancdata):
    for level, kind, data in ancdata:
        if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(data) >= 12:
            # struct in_pktinfo: int ifindex; in_addr spec_dst; in_addr addr
            return socket.inet_ntoa(data[8:12])
    return ""


def receive(sock):
    data, ancdata, _flags, (host, port) = sock.recvmsg(RECV_SIZE, socket.CMSG_SPACE(12))
    emit({"event": "recv", "port": sock.getsockname()[1], "from": host, "sport": port,
          "to": destination(ancdata), "hex": data.hex()})


def send(command, sockets, iface):
    sport = int(command.get("sport", 0))
    owned = None
    sock = sockets.get(sport) if sport else None
    try:
        if sock is None:
            sock = owned = make_socket(sport)
        if iface:
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(iface))
        payload = bytes.fromhex(command.get("hex", ""))
        sent = sock.sendto(payload, (command["to"], int(command["port"])))
        emit({"event": "sent", "sport": sock.getsockname()[1], "bytes": sent})
    except (OSError, KeyError, ValueError) as error:
        emit({"event": "sent", "error": str(error)})
    finally:
        if owned is not None:
            owned.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", action="append", type=int, default=[], metavar="PORT")
    parser.add_argument("--join", action="append", default=[], metavar="GROUP:PORT")
    parser.add_argument("--iface", default="", help="local address for multicast joins and sends")
    args = parser.parse_args()

    sockets = {}
    for port in args.listen:
        sockets[port] = make_socket(port)
    for item in args.join:
        group, port = item.rsplit(":", 1)
        port = int(port)
        if port not in sockets:
            sockets[port] = make_socket(port)
        local = socket.inet_aton(args.iface) if args.iface else struct.pack("=I", socket.INADDR_ANY)
        sockets[port].setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                                 socket.inet_aton(group) + local)
    emit({"event": "ready"})

    stdin = sys.stdin.fileno()
    pending = b""
    while True:
        readable, _, _ = select.select([stdin] + list(sockets.values()), [], [])
        for item in readable:
            if item != stdin:
                receive(item)
                continue
            chunk = os.read(stdin, 65536)
            if not chunk:
                return 0
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not line.strip():
                    continue
                command = json.loads(line)
                if command.get("cmd") == "quit":
                    return 0
                if command.get("cmd") == "send":
                    send(command, sockets, args.iface)


if __name__ == "__main__":
    sys.exit(main())
