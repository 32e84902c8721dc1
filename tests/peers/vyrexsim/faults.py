"""Faults a simulated supply can show on demand.

They act on the replies the device model produced for one request:
- drop_first N: the first N requests the supply would answer get no answer;
- drop_all: no request gets an answer;
- drop_rate R (with seed S): each property read (Get, EERead, RDM Get) the
  supply would answer is left unanswered with probability R, as a lossy
  network would; the controller resends those. Discoveries and blink scans,
  which are never resent, are not dropped. The draws come from a generator
  seeded with S and the supply's serial, so a run repeats exactly;
- delay_ms: every reply leaves that many milliseconds late;
- wrong_sequence: replies carry the request's sequence number with its top
  bit flipped, so they match no request a controller has made;
- reply_from ADDR: replies leave from another bound address than the one
  the supply lives on (a foreign sender);
- corrupt_rdm_checksum: RDM replies carry their checksum plus one;
- zero_rdm_source_uid: RDM replies name 0000:00000000 as their source.
A request that gets no reply from the model (an unknown token, say) does not
count towards drop_first.
"""

import random

from . import wire

WRONG_SEQUENCE_FLIP = 0x80000000
# The requests a controller resends when unanswered.
DROPPABLE_READS = {wire.GET, wire.EE_READ, wire.RDM_GET}


class Outgoing:
    """One reply ready to leave: bytes, source address (None: the supply's
    own) and the delay before sending."""

    def __init__(self, data, source, delay_s):
        self.data = data
        self.source = source
        self.delay_s = delay_s


class FaultLayer:
    """Applies one supply's effective faults; keeps its request count."""

    def __init__(self, faults, name=""):
        self.faults = faults
        self.answerable_seen = 0
        self.random = random.Random("%s:%s" % (faults.seed or 0, name))

    def apply(self, header, replies):
        if not replies:
            return []
        f = self.faults
        self.answerable_seen += 1
        if f.drop_all or self.answerable_seen <= (f.drop_first or 0):
            return []
        if f.drop_rate and header.type in DROPPABLE_READS and self.random.random() < f.drop_rate:
            return []
        delay_s = (f.delay_ms or 0) / 1000.0
        return [Outgoing(self._rewrite(header, r), f.reply_from, delay_s) for r in replies]

    def _rewrite(self, header, reply):
        f = self.faults
        data = reply.data
        if reply.rdm_packet is not None and (f.corrupt_rdm_checksum or f.zero_rdm_source_uid):
            packet = reply.rdm_packet
            if f.zero_rdm_source_uid:
                packet.source = 0
            data = wire.rdm_reply(header.sequence, reply.rdm_reply_type,
                                  packet.pack(corrupt_checksum=bool(f.corrupt_rdm_checksum)))
        if f.wrong_sequence:
            sequence = (header.sequence ^ WRONG_SEQUENCE_FLIP) or WRONG_SEQUENCE_FLIP
            data = data[:8] + sequence.to_bytes(4, "little") + data[12:]
        return data
