#!/usr/bin/env python3
"""Simulated Vyrex devices for tests: supplies, their ports and lights.

    vyrexsim.py --config FILE [--bind ADDR ...] [--record FILE] [--summary FILE]
                [fault options]

Binds UDP 6038 on every --bind address and every supply address of the
configuration (plus the wildcard address for broadcasts), prints "ready" on
stdout once bound and answers until SIGTERM. Runs only inside a network
namespace of its own (the test lab or `unshare -n`), never on the machine's
own network. The configuration format is described in vyrexsim/config.py.
A supply with a "tftp" object also takes firmware uploads on its UDP port 69
(vyrexsim/tftp.py).
"""

import argparse
import sys

from vyrexsim import config
from vyrexsim.config import ConfigError, Faults
from vyrexsim.server import Simulator, foreign_addresses

EXIT_USAGE = 2


def parse_arguments(argv):
    p = argparse.ArgumentParser(description="Simulated Vyrex devices on UDP 6038.")
    p.add_argument("--config", required=True, help="JSON description of the supplies")
    p.add_argument("--bind", action="append", default=[], metavar="ADDR",
                   help="IPv4 address to answer on (repeatable); supplies without "
                        "an address live on the first one")
    p.add_argument("--record", metavar="FILE",
                   help="append one JSON line per received datagram to FILE")
    p.add_argument("--summary", metavar="FILE",
                   help="on exit, write per supply the light frames counted and the "
                        "write state as JSON to FILE")
    f = p.add_argument_group("faults (override the configuration's global faults)")
    f.add_argument("--drop-first", type=int, metavar="N",
                   help="leave the first N answerable requests of each supply unanswered")
    f.add_argument("--drop-all", action="store_true", help="answer nothing")
    f.add_argument("--drop-rate", metavar="R",
                   help="leave each answerable request unanswered with probability R (0..1)")
    f.add_argument("--seed", type=int, metavar="N",
                   help="seed of the --drop-rate draws (default 0)")
    f.add_argument("--delay-ms", type=int, metavar="MS", help="send every reply MS late")
    f.add_argument("--wrong-sequence", action="store_true",
                   help="answer with the sequence number's top bit flipped")
    f.add_argument("--reply-from", metavar="ADDR",
                   help="send every reply from this (additionally bound) address")
    f.add_argument("--corrupt-rdm-checksum", action="store_true",
                   help="send RDM replies with a wrong checksum")
    f.add_argument("--zero-rdm-source-uid", action="store_true",
                   help="send RDM replies from UID 000000000000")
    return p.parse_args(argv)


def command_line_faults(args):
    values = {}
    for name in Faults.FIELDS:
        value = getattr(args, name, None)
        if value not in (None, False):
            values[name] = value
    for name in ("drop_first", "delay_ms", "seed"):
        if name in values:
            values[name] = config.parse_int(values[name], "--" + name.replace("_", "-"))
    if "drop_rate" in values:
        values["drop_rate"] = config.parse_rate(values["drop_rate"], "--drop-rate")
    if "reply_from" in values:
        values["reply_from"] = config.parse_address(values["reply_from"], "--reply-from")
    return Faults(**values)


def main(argv):
    args = parse_arguments(argv)
    foreign = foreign_addresses()
    if foreign is None or foreign:
        print("vyrexsim: refusing to run: this network namespace holds addresses outside "
              "the lab ranges (%s); start it inside a lab namespace or `unshare -n`"
              % (", ".join(foreign) if foreign else "cannot list them"), file=sys.stderr)
        return EXIT_USAGE
    try:
        binds = [config.parse_address(a, "--bind") for a in args.bind]
        network = config.load(args.config, binds[0] if binds else None)
        faults = command_line_faults(args).merged_over(network.faults)
        addresses = binds + [s.address for s in network.supplies]
        addresses += [f.reply_from for f in [faults] + [s.faults for s in network.supplies]
                      if f.reply_from]
    except ConfigError as e:
        print("vyrexsim: %s" % e, file=sys.stderr)
        return EXIT_USAGE
    if not addresses:
        print("vyrexsim: nothing to bind: give --bind or supply addresses", file=sys.stderr)
        return EXIT_USAGE
    try:
        sim = Simulator(network, addresses, args.record, faults, args.summary)
    except OSError as e:
        print("vyrexsim: cannot open the record file %s: %s" % (args.record, e.strerror),
              file=sys.stderr)
        return EXIT_USAGE
    error = sim.bind()
    if error:
        print("vyrexsim: %s" % error, file=sys.stderr)
        sim.close()
        return 1
    sim.arm_signals()
    print("ready", flush=True)
    sim.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
