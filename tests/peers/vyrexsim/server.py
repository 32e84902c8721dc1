"""UDP server loop of the simulator.

One socket is bound to port 6038 on every simulated address (requests sent
to that address), and one on the wildcard address that takes the broadcasts
(a socket bound to a unicast address never sees them). A broadcast is
answered by every supply on the interface it arrived on (limited broadcast)
or in the subnet it was directed to. Every received datagram is recorded
first, with the kernel's arrival time; replies then pass the fault layer
and leave from the supply's socket (or the foreign one), at once or after
the configured delay. The loop ends on SIGTERM or SIGINT.
"""

import heapq
import ipaddress
import json
import select
import signal
import socket
import struct
import subprocess
import sys
import time

from . import wire
from .devices import SupplyModel
from .faults import FaultLayer
from .tftp import TftpStandIn

IP_PKTINFO = 8          # Linux <netinet/in.h>; the socket module lacks it.
PKTINFO_SIZE = 12       # struct in_pktinfo: ifindex, spec_dst, addr
SO_TIMESTAMPNS = 35     # Linux <asm/socket.h>: kernel arrival time of each datagram
TIMESPEC = struct.Struct("@ll")
ANCILLARY_BUFFER = socket.CMSG_SPACE(PKTINFO_SIZE) + socket.CMSG_SPACE(TIMESPEC.size)
RECV_BUFFER = 65535
RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024
LIMITED_BROADCAST = "255.255.255.255"
MAX_REPORTED_SEND_FAILURES = 10


def interface_addresses():
    """(ifindex, IPv4Interface) of every address in this namespace, or []
    when they cannot be listed (every supply then answers every broadcast).
    A fresh namespace always lists 127.0.0.1 on lo."""
    try:
        out = subprocess.run(["ip", "-j", "-4", "addr", "show"], capture_output=True,
                             text=True, timeout=5, check=True).stdout
        links = json.loads(out)
    except (OSError, subprocess.SubprocessError, ValueError):
        return []
    result = []
    for link in links:
        for info in link.get("addr_info", []):
            try:
                iface = ipaddress.IPv4Interface("%s/%s" % (info["local"], info["prefixlen"]))
            except (KeyError, ValueError):
                continue
            result.append((link.get("ifindex"), iface))
    return result


class BroadcastScope:
    """Which broadcasts reach an address: its interface and subnet."""

    def __init__(self, address, interfaces):
        ip = ipaddress.IPv4Address(address)
        self.ifindex = None
        self.directed = None
        exact = [(i, n) for i, n in interfaces if n.ip == ip]
        around = [(i, n) for i, n in interfaces if ip in n.network]
        for ifindex, iface in exact or around:
            self.ifindex = ifindex
            if iface.network.prefixlen < 31:
                self.directed = str(iface.network.broadcast_address)
            break

    def reaches(self, destination, ifindex):
        if destination is None:
            return True
        if destination == LIMITED_BROADCAST:
            return self.ifindex is None or ifindex is None or ifindex == self.ifindex
        return destination == self.directed


class Recorder:
    """Writes one JSON line per received datagram, flushed at once."""

    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8") if path else None

    def record(self, datagram, source, destination, arrival=None):
        if self._file is None:
            return
        header = wire.Header.parse(datagram)
        line = {
            "time": round(arrival if arrival is not None else time.time(), 6),
            "src": source[0], "sport": source[1], "dst": destination,
            "type": header.type if len(datagram) >= 8 else None,
            "type_name": wire.type_name(header.type) if len(datagram) >= 8 else "Short",
            "sequence": header.sequence if len(datagram) >= wire.HEADER_SIZE else None,
            "version": header.version if len(datagram) >= 6 else None,
            "length": len(datagram),
            "hex": datagram.hex(),
        }
        self._file.write(json.dumps(line) + "\n")
        self._file.flush()

    def close(self):
        if self._file is not None:
            self._file.close()


class Simulator:
    """Owns the sockets, the supplies with their fault layers and the loop."""

    def __init__(self, network, bind_addresses, record_path, global_faults, summary_path=None):
        interfaces = interface_addresses()
        self.supplies = []
        self.tftp = []
        for supply in network.supplies:
            model = SupplyModel(supply, network.blink_scan2_max_entries)
            if supply.tftp is not None:
                self.tftp.append(TftpStandIn(model, supply.tftp))
            faults = FaultLayer(supply.faults.merged_over(global_faults), supply.serial)
            self.supplies.append((model, faults, BroadcastScope(supply.address, interfaces)))
        self.addresses = list(dict.fromkeys(bind_addresses))
        self.sockets = {}
        self.wildcard = None
        self.recorder = Recorder(record_path)
        self.summary_path = summary_path
        self.pending = []      # heap of (due, order, socket, data, destination)
        self._order = 0
        self._stop = False
        self._send_failures = 0
        self._wake_r, self._wake_w = socket.socketpair()
        self._signals_armed = False

    def bind(self):
        """Binds every socket; returns an error text naming the address that
        failed, or None."""
        for address in self.addresses + ["0.0.0.0"]:
            try:
                sock = self._udp_socket(address)
            except OSError as e:
                return "cannot bind %s:%d: %s" % (address, wire.UDP_PORT, e.strerror)
            if address == "0.0.0.0":
                self.wildcard = sock
            else:
                self.sockets[address] = sock
        self.wildcard.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        for stand_in in self.tftp:
            try:
                stand_in.open()
            except OSError as e:
                return "cannot bind %s:69: %s" % (stand_in.model.address, e.strerror)
        return None

    @staticmethod
    def _udp_socket(address):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        # Room for bursts of light data (64 port frames per 25 ms cycle).
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER_BYTES)
        s.setblocking(False)
        try:
            s.bind((address, wire.UDP_PORT))
        except OSError:
            s.close()
            raise
        return s

    def stop(self, *_):
        self._stop = True

    def arm_signals(self):
        """Turns SIGTERM and SIGINT into a clean stop (records closed, summary
        written). Called before the simulator says it is ready, so a signal
        sent the moment it is ready does not kill it half-way."""
        if self._signals_armed:
            return
        self._wake_w.setblocking(False)
        signal.set_wakeup_fd(self._wake_w.fileno())
        signal.signal(signal.SIGTERM, self.stop)
        signal.signal(signal.SIGINT, self.stop)
        self._signals_armed = True

    def run(self):
        self.arm_signals()
        readable = list(self.sockets.values()) + [self.wildcard, self._wake_r]
        tftp_sockets = {t.sock: t for t in self.tftp}
        readable += list(tftp_sockets)
        while not self._stop:
            ready, _, _ = select.select(readable, [], [], self._timeout())
            for s in ready:
                if s is self._wake_r:
                    self._wake_r.recv(64)
                elif s in tftp_sockets:
                    tftp_sockets[s].receive(in_lab)
                elif s is self.wildcard:
                    self._receive_broadcast()
                else:
                    self._receive_unicast(s)
            now = time.monotonic()
            for stand_in in self.tftp:
                stand_in.poll(now)
            self._send_due()
        self.close()

    def close(self):
        for s in list(self.sockets.values()) + [self.wildcard, self._wake_r, self._wake_w]:
            if s is not None:
                s.close()
        for stand_in in self.tftp:
            stand_in.close()
        self.recorder.close()
        self._write_summary()

    def _write_summary(self):
        if not self.summary_path:
            return
        summary = [model.writes.summary() for model, _, _ in self.supplies]
        with open(self.summary_path, "w", encoding="utf-8") as f:
            json.dump({"supplies": summary}, f)

    def _timeout(self):
        deadlines = [t.deadline() for t in self.tftp if t.deadline() is not None]
        if self.pending:
            deadlines.append(self.pending[0][0])
        if not deadlines:
            return None
        return max(0.0, min(deadlines) - time.monotonic())

    def _receive(self, sock):
        """One datagram with its source, its destination and interface (from
        the packet info, wildcard socket only) and its kernel arrival time."""
        try:
            datagram, ancillary, _, source = sock.recvmsg(RECV_BUFFER, ANCILLARY_BUFFER)
        except OSError:
            return None
        destination, ifindex, arrival = None, None, None
        for level, kind, data in ancillary:
            if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(data) >= PKTINFO_SIZE:
                ifindex = struct.unpack("=i", data[:4])[0]
                destination = socket.inet_ntoa(data[8:12])
            elif level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= TIMESPEC.size:
                seconds, nanoseconds = TIMESPEC.unpack(data[:TIMESPEC.size])
                arrival = seconds + nanoseconds / 1e9
        return datagram, source, destination, ifindex, arrival

    def _receive_unicast(self, sock):
        received = self._receive(sock)
        if received is None:
            return
        datagram, source, _, _, arrival = received
        local = sock.getsockname()[0]
        self.recorder.record(datagram, source, local, arrival)
        self._dispatch(datagram, source, [m for m in self.supplies if m[0].address == local])

    def _receive_broadcast(self):
        received = self._receive(self.wildcard)
        if received is None:
            return
        datagram, source, destination, ifindex, arrival = received
        self.recorder.record(datagram, source, destination, arrival)
        targets = [m for m in self.supplies if m[2].reaches(destination, ifindex)]
        self._dispatch(datagram, source, targets)

    def _dispatch(self, datagram, source, targets):
        if len(datagram) < wire.HEADER_SIZE or not in_lab(source[0]):
            return
        header = wire.Header.parse(datagram)
        body = wire.body(datagram)
        for model, faults, _ in targets:
            for out in faults.apply(header, model.handle(header, body)):
                sock = self.sockets.get(out.source or model.address)
                if sock is None:
                    continue
                self._order += 1
                heapq.heappush(self.pending, (time.monotonic() + out.delay_s, self._order,
                                              sock, out.data, source))

    def _send_due(self):
        now = time.monotonic()
        while self.pending and self.pending[0][0] <= now:
            _, _, sock, data, destination = heapq.heappop(self.pending)
            try:
                sock.sendto(data, destination)
            except OSError as e:
                # Reported on stderr, a few times only: a reader that does not
                # drain the pipe must never block the simulator.
                self._send_failures += 1
                if self._send_failures <= MAX_REPORTED_SEND_FAILURES:
                    print("vyrexsim: send to %s:%d failed: %s"
                          % (destination[0], destination[1], e.strerror),
                          file=sys.stderr, flush=True)


# Addresses a lab namespace may hold: loopback, the lab range and the range
# the lab uses for devices the system must accept as new addresses.
LAB_NETWORKS = [ipaddress.IPv4Network(n) for n in
                ("127.0.0.0/8", "198.18.0.0/15", "172.31.250.0/24")]


def in_lab(address):
    """Replies go only to lab addresses, whatever reaches the simulator."""
    try:
        ip = ipaddress.IPv4Address(address)
    except ValueError:
        return False
    return any(ip in lab for lab in LAB_NETWORKS)


def foreign_addresses():
    """Addresses of this namespace outside the lab ranges: when there are any,
    this is a real network and the simulator must not run here. None when
    the addresses cannot be listed."""
    interfaces = interface_addresses()
    if not interfaces:
        return None
    return [str(n.ip) for _, n in interfaces if not in_lab(n.ip)]
