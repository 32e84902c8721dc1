"""A fixture that takes its firmware as RDM page writes (the Tremik upload).

Written from the upload's description: every request is an RDM GET or SET
for the fixture's UID, relayed by its supply.
- GET 0x0060 DEVICE_INFO: E1.20 device info with the configured model ID and
  software version ID.
- GET 0x00C0 SOFTWARE_VERSION_LABEL: "version", or "new_version" once the
  fixture was reset after an upload.
- SET 0xA000 with the one unlock byte: unlocks the erase.
- 0xA00C upload parameter, data: value (u16), parameter (u8), big-endian:
  GET 2 page size (one byte), GET 1 checksum (u32 byte sum of the pages
  received, in page order), SET 3 erase (only when unlocked), SET 4 page
  count, SET 0 reset (not answered).
- SET 0xA00D: page index (u16) then the page's bytes. Pages listed in
  "ack_timer_pages" are first answered ACK_TIMER (estimate
  "ack_timer_estimate", in 100 ms); the write completes when the controller
  polls GET 0x0020 QUEUED_MESSAGE, which answers ACK_TIMER
  "ack_timer_polls" times and then GET_COMMAND_RESPONSE ACK for PID 0xA00D.
- "nack_pages" {"page": N}: the first N writes of that page are NACKed (the
  page is not stored); "drop_pages" {"page": N}: the first N writes of that
  page get no answer; "drop_polls" N: the first N QUEUED_MESSAGE polls get
  no answer; "nack_polls" N: the first N polls are answered NACK_REASON for
  the page write; "ack_timer_version_reads" N: the first N version-label reads
  are answered ACK_TIMER.

Configuration, a light's "tremik" object:
  {"model_id": 97, "software_version_id": "0x01020304", "page_size": 64,
   "version": "1.0.0", "new_version": "2.0.0", "ack_timer_pages": [1],
   "ack_timer_estimate": 20, "ack_timer_polls": 0, "nack_pages": {"0": 5},
   "drop_pages": {"3": 5}, "drop_polls": 1, "nack_polls": 0,
   "ack_timer_version_reads": 2}
"""

from . import wire

KEYS = {"model_id", "software_version_id", "page_size", "version", "new_version",
        "ack_timer_pages", "ack_timer_estimate", "ack_timer_polls", "nack_pages",
        "drop_pages", "drop_polls", "nack_polls", "ack_timer_version_reads"}

PID_DEVICE_INFO = 0x0060
PID_SOFTWARE_VERSION_LABEL = 0x00C0
PID_QUEUED_MESSAGE = 0x0020
PID_UNLOCK = 0xA000
PID_UPLOAD_PARAMETER = 0xA00C
PID_PAGE_WRITE = 0xA00D

UNLOCK_CODE = 0xA5
PARAM_RESET = 0
PARAM_CHECKSUM = 1
PARAM_PAGE_SIZE = 2
PARAM_ERASE = 3
PARAM_PAGE_COUNT = 4

NACK_HARDWARE_FAULT = 0x0002
NACK_FORMAT_ERROR = wire.NACK_FORMAT_ERROR

RDM_PROTOCOL_VERSION = 0x0100
PRODUCT_CATEGORY_FIXTURE = 0x0101

DEFAULTS = {"model_id": 1, "software_version_id": 0x01000000, "page_size": 64,
            "version": "1.0.0", "new_version": "2.0.0", "ack_timer_estimate": 1,
            "ack_timer_polls": 0, "drop_polls": 0, "nack_polls": 0,
            "ack_timer_version_reads": 0}

# No reply at all (a dropped page write, the reset).
SILENT = object()


class TremikConfig:
    """The checked "tremik" object of a light."""

    def __init__(self, obj, where, error_type, parse_int):
        if not isinstance(obj, dict):
            raise error_type("%s must be a JSON object" % where)
        unknown = sorted(set(obj) - KEYS)
        if unknown:
            raise error_type("%s: unknown key(s) %s" % (where, ", ".join(unknown)))
        values = dict(DEFAULTS, **obj)
        self.model_id = parse_int(values["model_id"], where + ".model_id", 0, 0xFFFF)
        self.software_version_id = parse_int(values["software_version_id"], where + ".software_version_id")
        self.page_size = parse_int(values["page_size"], where + ".page_size", 0, 0xFF)
        self.version = str(values["version"])
        self.new_version = str(values["new_version"])
        self.ack_timer_estimate = parse_int(values["ack_timer_estimate"], where + ".ack_timer_estimate", 0, 0xFFFF)
        self.ack_timer_polls = parse_int(values["ack_timer_polls"], where + ".ack_timer_polls", 0, 0xFFFF)
        self.drop_polls = parse_int(values["drop_polls"], where + ".drop_polls", 0, 0xFFFF)
        self.nack_polls = parse_int(values["nack_polls"], where + ".nack_polls", 0, 0xFFFF)
        self.ack_timer_version_reads = parse_int(values["ack_timer_version_reads"],
                                                 where + ".ack_timer_version_reads", 0, 0xFFFF)
        pages = obj.get("ack_timer_pages", [])
        if not isinstance(pages, list):
            raise error_type("%s.ack_timer_pages must be a list" % where)
        self.ack_timer_pages = {parse_int(p, where + ".ack_timer_pages", 0, 0xFFFF) for p in pages}
        self.nack_pages = self._page_counts(obj.get("nack_pages", {}), where + ".nack_pages",
                                            error_type, parse_int)
        self.drop_pages = self._page_counts(obj.get("drop_pages", {}), where + ".drop_pages",
                                            error_type, parse_int)

    @staticmethod
    def _page_counts(obj, where, error_type, parse_int):
        if not isinstance(obj, dict):
            raise error_type("%s must be a JSON object of page: count" % where)
        return {parse_int(k, where, 0, 0xFFFF): parse_int(v, where, 0, 0xFFFF) for k, v in obj.items()}


class TremikFixture:
    """Upload state of one fixture."""

    def __init__(self, config):
        self.config = config
        self.version = config.version
        self.unlocked = False
        self.erased = False
        self.page_count = 0
        self.pages = {}
        self.pending_page = None
        self.polls_left = 0
        self.nacks_left = dict(config.nack_pages)
        self.drops_left = dict(config.drop_pages)
        self.ack_timer_left = set(config.ack_timer_pages)
        self.polls_to_drop = config.drop_polls
        self.polls_to_nack = config.nack_polls
        self.version_timers_left = config.ack_timer_version_reads
        self.resets = 0

    def checksum(self):
        total = 0
        for index in range(self.page_count):
            total += sum(self.pages.get(index, b""))
        return total & 0xFFFFFFFF

    def answer(self, request):
        """(response type, data, reply PID), SILENT for no reply, or None when
        the PID is not part of the upload (the generic responder answers)."""
        get = request.command_class == wire.GET_COMMAND
        handler = {
            (True, PID_DEVICE_INFO): self._device_info,
            (True, PID_SOFTWARE_VERSION_LABEL): self._version,
            (True, PID_QUEUED_MESSAGE): self._queued_message,
            (False, PID_UNLOCK): self._unlock,
            (True, PID_UPLOAD_PARAMETER): self._get_parameter,
            (False, PID_UPLOAD_PARAMETER): self._set_parameter,
            (False, PID_PAGE_WRITE): self._page_write,
        }.get((get, request.pid))
        if handler is None:
            return None
        return handler(request)

    @staticmethod
    def _ack(request, data=b"", pid=None):
        return wire.RESPONSE_ACK, data, request.pid if pid is None else pid

    @staticmethod
    def _nack(request, reason):
        return wire.RESPONSE_NACK_REASON, reason.to_bytes(2, "big"), request.pid

    def _device_info(self, request):
        c = self.config
        data = (RDM_PROTOCOL_VERSION.to_bytes(2, "big") + c.model_id.to_bytes(2, "big")
                + PRODUCT_CATEGORY_FIXTURE.to_bytes(2, "big")
                + c.software_version_id.to_bytes(4, "big")
                + bytes(2 + 2 + 2 + 2 + 1))
        return self._ack(request, data)

    def _version(self, request):
        if self.version_timers_left > 0:
            self.version_timers_left -= 1
            return self._ack_timer(request, request.pid)
        return self._ack(request, self.version.encode("utf-8"))

    def _unlock(self, request):
        if bytes(request.data) != bytes([UNLOCK_CODE]):
            return self._nack(request, NACK_FORMAT_ERROR)
        self.unlocked = True
        return self._ack(request)

    @staticmethod
    def _upload_parameter(request):
        data = bytes(request.data)
        if len(data) != 3:
            return None, None
        return data[2], int.from_bytes(data[0:2], "big")

    def _get_parameter(self, request):
        parameter, _ = self._upload_parameter(request)
        if parameter == PARAM_PAGE_SIZE:
            return self._ack(request, bytes([self.config.page_size]))
        if parameter == PARAM_CHECKSUM:
            return self._ack(request, self.checksum().to_bytes(4, "big"))
        return self._nack(request, NACK_FORMAT_ERROR)

    def _set_parameter(self, request):
        parameter, value = self._upload_parameter(request)
        if parameter == PARAM_ERASE:
            if not self.unlocked:
                return self._nack(request, wire.NACK_WRITE_PROTECT)
            self.erased = True
            self.pages = {}
            return self._ack(request)
        if parameter == PARAM_PAGE_COUNT:
            self.page_count = value
            return self._ack(request)
        if parameter == PARAM_RESET:
            self.resets += 1
            self.version = self.config.new_version
            self.unlocked = self.erased = False
            return SILENT
        return self._nack(request, NACK_FORMAT_ERROR)

    def _page_write(self, request):
        data = bytes(request.data)
        if len(data) < 2 or not self.erased:
            return self._nack(request, NACK_FORMAT_ERROR)
        page = int.from_bytes(data[0:2], "big")
        if self.drops_left.get(page, 0) > 0:
            self.drops_left[page] -= 1
            return SILENT
        if self.nacks_left.get(page, 0) > 0:
            self.nacks_left[page] -= 1
            return self._nack(request, NACK_HARDWARE_FAULT)
        self.pages[page] = data[2:]
        if page in self.ack_timer_left:
            self.ack_timer_left.discard(page)
            self.pending_page = page
            self.polls_left = self.config.ack_timer_polls
            return self._ack_timer(request, request.pid)
        return self._ack(request)

    def _ack_timer(self, request, pid):
        return wire.RESPONSE_ACK_TIMER, self.config.ack_timer_estimate.to_bytes(2, "big"), pid

    def _queued_message(self, request):
        if self.pending_page is None:
            return self._nack(request, NACK_FORMAT_ERROR)
        if self.polls_to_drop > 0:
            self.polls_to_drop -= 1
            return SILENT
        if self.polls_to_nack > 0:
            self.polls_to_nack -= 1
            return wire.RESPONSE_NACK_REASON, NACK_HARDWARE_FAULT.to_bytes(2, "big"), PID_PAGE_WRITE
        if self.polls_left > 0:
            self.polls_left -= 1
            return self._ack_timer(request, PID_PAGE_WRITE)
        self.pending_page = None
        return self._ack(request, b"", PID_PAGE_WRITE)


def make_fixtures(lights):
    """uid -> TremikFixture for every light with a "tremik" object."""
    return {light.uid: TremikFixture(light.tremik) for light in lights
            if getattr(light, "tremik", None) is not None}


def response(fixture, request, responder_uid):
    """The response packet of a Tremik fixture, SILENT, or None when the
    request is not part of the upload."""
    answer = fixture.answer(request)
    if answer is None or answer is SILENT:
        return answer
    response_type, data, pid = answer
    packet = wire.rdm_response(request, responder_uid, response_type, data)
    packet.pid = pid
    return packet
