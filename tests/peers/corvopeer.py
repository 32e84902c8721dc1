#!/usr/bin/env python3
"""A simulated building-control (Corvo) device for tests.

It answers the mDNS question for _corvo._tcp.local with the four answer
records such a device sends (PTR, SRV, A, TXT with SN, DC and BN), and serves
the Corvo TCP packet protocol for the DALI drivers given with --driver:

  request 0x84 subcommand 4   -> reply 0x86 with the DALI address per channel (0xFF: none)
  request 0x84 subcommand 11  -> reply 0x86 with a 64-bit serial number per channel
  request 0x82                -> reply 0x83 with the status byte of the channel's driver

Requests are 20 bytes: a 9-byte header (AC 04 type DA 00 01 byte6 box-high box-low),
a 9-byte body (command, subcommand, reserved, first channel, reserved, last channel,
three zero bytes) and two check bytes (sum of the running sums, running sum, both
modulo 256). A request with a wrong sync byte or wrong check bytes is logged and not
answered.

Every event is printed on stdout as one JSON line ({"event": ...}); the line
{"event": "ready", ...} tells that the sockets are open.

A query from port 5353 is answered to the mDNS group; a query from any other port
(a one-shot querier) is answered to its sender.
"""

import argparse
import json
import select
import socket
import struct
import sys

from vyrexsim.server import foreign_addresses, in_lab

MDNS_GROUP = "224.0.0.251"
MDNS_PORT = 5353
SERVICE = [b"_corvo", b"_tcp", b"local"]
TYPE_PTR, TYPE_A, TYPE_TXT, TYPE_SRV = 12, 1, 16, 33
CLASS_IN, CACHE_FLUSH = 1, 0x8000

SYNC = 0xAC
DISCOVER_DRIVERS, READ_DRIVER = 0x84, 0x82
DISCOVER_REPLY, STATUS_REPLY = 0x86, 0x83
ADDRESS_MAP, SERIAL_NUMBERS = 4, 11
REQUEST_SIZE = 20
ALL_ONES = 0xFFFFFFFFFFFFFFFF


def log(event, **fields):
    fields["event"] = event
    print(json.dumps(fields, sort_keys=True), flush=True)


def check_bytes(data):
    running = total = 0
    for byte in data:
        running = (running + byte) % 256
        total = (total + running) % 256
    return bytes([total, running])


def labels(parts):
    return b"".join(bytes([len(p)]) + p for p in parts) + b"\0"


def pointer(offset):
    return struct.pack(">H", 0xC000 | offset)


def record(name, rtype, rclass, ttl, data):
    return name + struct.pack(">HHIH", rtype, rclass, ttl, len(data)) + data


def service_answer(args, own_address):
    """Header and four answers, later names compressed as devices do."""
    message = struct.pack(">HHHHHH", 0, args.flags, 0, 4, 0, 0)
    service = labels(SERVICE)
    instance_offset = len(message) + len(service) + 10
    instance = args.name.encode()
    message += record(service, TYPE_PTR, CLASS_IN, 4500, bytes([len(instance)]) + instance + pointer(12))
    target = labels([instance, b"local"])
    target_offset = len(message) + 2 + 10 + 6
    srv = struct.pack(">HHH", 0, 0, args.tcp_port) + target
    message += record(pointer(instance_offset), TYPE_SRV, CLASS_IN | CACHE_FLUSH, 120, srv)
    message += record(pointer(target_offset), TYPE_A, CLASS_IN | CACHE_FLUSH, 120,
                      socket.inet_aton(own_address))
    items = []
    if args.serial is not None:
        items.append(b"SN=" + args.serial.encode())
    items.append(b"DC=" + args.device_code.encode())
    if args.box is not None:
        items.append(b"BN=" + args.box.encode())
    txt = b"".join(bytes([len(i)]) + i for i in items)
    message += record(pointer(instance_offset), TYPE_TXT, CLASS_IN | CACHE_FLUSH, 4500, txt)
    return message


def question_name(query):
    """The first question's name as a list of labels, or None."""
    if len(query) < 12:
        return None
    flags, qdcount = struct.unpack(">HH", query[2:6])
    if flags & 0x8000 or qdcount < 1:
        return None
    parts, pos = [], 12
    while pos < len(query):
        length = query[pos]
        if length == 0:
            return parts
        if length > 63 or pos + 1 + length > len(query):
            return None
        parts.append(query[pos + 1:pos + 1 + length])
        pos += 1 + length
    return None


class Driver:
    def __init__(self, text):
        # channel:dali[:serial[:status]]; serial "ones" = all 64 bits set
        fields = text.split(":")
        self.channel = int(fields[0])
        self.dali = int(fields[1])
        serial = fields[2] if len(fields) > 2 else "0"
        self.serial = ALL_ONES if serial == "ones" else int(serial)
        self.status = int(fields[3]) if len(fields) > 3 else 0


class Device:
    def __init__(self, args):
        self.args = args
        self.drivers = {d.channel: d for d in (Driver(t) for t in args.driver)}

    def reply_header(self, packet_type, request):
        return bytes([SYNC, 4, packet_type, 0xDA, 0x00, 0x01]) + request[6:9]

    def answer(self, request):
        packet_type, command, subcommand = request[2], request[9], request[10]
        first, last = request[12], request[14]
        box = struct.unpack(">H", request[7:9])[0]
        log("request", type=packet_type, command=command, subcommand=subcommand,
            first=first, last=last, box=box, byte6=request[6])
        if packet_type == DISCOVER_DRIVERS and subcommand == ADDRESS_MAP:
            return self.address_map_reply(request, first, last)
        if packet_type == DISCOVER_DRIVERS and subcommand == SERIAL_NUMBERS:
            return self.serial_reply(request, first, last)
        if packet_type == READ_DRIVER:
            return self.status_reply(request, first)
        return None

    def body(self, command, subcommand, first, last):
        return bytes([2, command, subcommand, 0, first, 0, last])

    def address_map_reply(self, request, first, last):
        if self.args.cap_last is not None:
            last = min(last, self.args.cap_last)
        payload = bytes(self.drivers[c].dali if c in self.drivers else 0xFF for c in range(first, last + 1))
        return self.reply_header(DISCOVER_REPLY, request) + self.body(0x17, ADDRESS_MAP, first, last) + payload

    def serial_reply(self, request, first, last):
        if first in self.args.silent_serial:
            return None
        payload = b"".join(struct.pack(">Q", self.drivers[c].serial if c in self.drivers else 0)
                           for c in range(first, last + 1))
        return self.reply_header(DISCOVER_REPLY, request) + self.body(0x17, SERIAL_NUMBERS, first, last) + payload

    def status_reply(self, request, channel):
        if channel in self.args.silent_status:
            return None
        driver = self.drivers.get(channel)
        status = driver.status if driver else 0
        return (self.reply_header(STATUS_REPLY, request) + self.body(0x01, 0x03, channel, channel)
                + bytes([status]))


def valid_request(request):
    return request[0] == SYNC and check_bytes(request[:18]) == request[18:20]


def open_mdns(args):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if args.mdns_port == MDNS_PORT:
        udp.bind(("", MDNS_PORT))
        membership = socket.inet_aton(MDNS_GROUP) + socket.inet_aton(args.address)
        udp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
        udp.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(args.address))
        udp.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    else:
        udp.bind((args.address, args.mdns_port))
    return udp


def handle_query(udp, args, data, sender):
    name = question_name(data)
    if name is None or [p.lower() for p in name] != SERVICE:
        log("ignored-datagram", sender=sender[0], size=len(data))
        return
    log("query", sender=sender[0], port=sender[1])
    answer = service_answer(args, args.address)
    destination = (MDNS_GROUP, MDNS_PORT) if sender[1] == MDNS_PORT else sender
    if destination[0] != MDNS_GROUP and not in_lab(destination[0]):
        log("refused-destination", destination=destination[0])
        return
    for _ in range(args.repeat_answer):
        udp.sendto(answer, destination)
    log("answered", destination=destination[0], port=destination[1], times=args.repeat_answer)


def handle_tcp_data(conn, buffers, device):
    data = conn.recv(4096)
    if not data:
        return False
    buffers[conn] += data
    while len(buffers[conn]) >= REQUEST_SIZE:
        request, buffers[conn] = buffers[conn][:REQUEST_SIZE], buffers[conn][REQUEST_SIZE:]
        if not valid_request(request):
            log("bad-request", bytes=request.hex())
            continue
        reply = device.answer(request)
        if reply is not None:
            conn.sendall(reply + check_bytes(reply))
    return True


def serve(args):
    device = Device(args)
    udp = open_mdns(args)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.address, args.tcp_port))
    server.listen(8)
    args.tcp_port = server.getsockname()[1]
    log("ready", address=args.address, tcp_port=args.tcp_port, mdns_port=udp.getsockname()[1])
    buffers = {}
    while True:
        readable, _, _ = select.select([udp, server] + list(buffers), [], [])
        for sock in readable:
            if sock is udp:
                data, sender = udp.recvfrom(9000)
                handle_query(udp, args, data, sender)
            elif sock is server:
                conn, peer = server.accept()
                buffers[conn] = b""
                log("connected", peer=peer[0])
            elif not handle_tcp_data(sock, buffers, device):
                del buffers[sock]
                sock.close()
                log("disconnected")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", required=True, help="own IPv4 address (TCP, mDNS interface)")
    parser.add_argument("--tcp-port", type=int, default=0, help="TCP port (0: any)")
    parser.add_argument("--mdns-port", type=int, default=MDNS_PORT)
    parser.add_argument("--name", default="corvo-gw1", help="host name label")
    parser.add_argument("--serial", default="20240001", help="TXT SN (omit with --no-serial)")
    parser.add_argument("--no-serial", dest="serial", action="store_const", const=None)
    parser.add_argument("--device-code", default="100")
    parser.add_argument("--box", default="3")
    parser.add_argument("--flags", type=lambda t: int(t, 0), default=0x8400)
    parser.add_argument("--repeat-answer", type=int, default=1, help="send each answer this many times")
    parser.add_argument("--driver", action="append", default=[],
                        help="channel:dali[:serial|ones[:status]], repeatable")
    parser.add_argument("--cap-last", type=int, default=None,
                        help="answer address-map requests only up to this channel")
    parser.add_argument("--silent-serial", type=int, action="append", default=[],
                        help="do not answer the serial-number request of this channel")
    parser.add_argument("--silent-status", type=int, action="append", default=[],
                        help="do not answer the status request of this channel")
    args = parser.parse_args()
    foreign = foreign_addresses()
    if foreign is None or foreign or not in_lab(args.address):
        print("corvopeer: runs only in a lab namespace (foreign addresses: %s)" % foreign, file=sys.stderr)
        return 1
    try:
        serve(args)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
