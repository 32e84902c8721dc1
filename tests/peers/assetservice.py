#!/usr/bin/env python3
"""A stand-in for the local asset service, for the tests of VyrexCli's
publishing client. Python 3 standard library only.

It serves HTTPS (TLS 1.2 or newer) on a loopback address with the certificate
and key it is given, and answers:

  POST /auth/oauth/token
      client-credentials form (percent-encoded) with HTTP Basic credentials;
      both must carry the expected client id and secret. A good request gets
      {"access_token": "token-N"} with N counting from 1; a bad one 401.
  POST /assets-api/site/0/assets/{supplies,fixtures,controllers,devicerelations}
      a JSON array; 200 when the bearer token is the latest issued one, else
      401 (so the very first posts, made without a token, are refused).
  GET /api/device-control/scan/controller/<serial>
      with the latest bearer token: 200 with the body given by
      --controller-body (404 without one); else 401.

Every request is appended to --log as one JSON line: method, path, the
Authorization scheme, the bearer token, the status answered and, for the asset
posts, the parsed body. Token requests are logged with a verdict on the
credentials, never with the credentials themselves.

The expected client secret comes from the environment variable
ASSET_STUB_CLIENT_SECRET, so it appears on no command line.

It runs only where every network interface address is a loopback address
(inside `unshare -n`) or an address of the network lab (tests/lab/labrun.sh),
and refuses to start anywhere else.
"""

import argparse
import base64
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TOKEN_PATH = "/auth/oauth/token"
ASSET_PREFIX = "/assets-api/site/0/assets/"
DEVICE_CONTROL_PREFIX = "/api/device-control/scan/controller/"
ASSET_KINDS = ("supplies", "fixtures", "controllers", "devicerelations")
SECRET_VARIABLE = "ASSET_STUB_CLIENT_SECRET"
# How long a request told to hang keeps its connection without answering.
HANG_SECONDS = 30


def only_loopback_here():
    """True when this network namespace has nothing but a loopback interface."""
    try:
        names = [name for _, name in socket.if_nameindex()]
    except OSError:
        return False
    return names == ["lo"]


def only_lab_addresses_here():
    """True inside a namespace of the network lab: every address is a
    loopback or lab address."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from vyrexsim.server import foreign_addresses
    return foreign_addresses() == []


class StubState:
    """What the stub has issued and how it should misbehave."""

    def __init__(self, args, secret):
        self.lock = threading.Lock()
        self.client_id = args.client_id
        self.secret = secret
        self.tokens_issued = 0
        self.current_token = None
        self.posts_with_token = 0
        self.revoke_after = args.revoke_after
        self.faults = {}  # asset kind -> [status or "hang", remaining count]
        for spec in args.fault:
            kind, what, count = spec.split(":")
            self.faults[kind] = [what, int(count)]
        self.token_status = args.token_status
        self.token_body = args.token_body
        self.controller_body = args.controller_body
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None

    def log(self, entry):
        if self.log_file is None:
            return
        with self.lock:
            self.log_file.write(json.dumps(entry, sort_keys=True) + "\n")
            self.log_file.flush()

    def take_fault(self, kind):
        with self.lock:
            fault = self.faults.get(kind)
            if not fault or fault[1] == 0:
                return None
            if fault[1] > 0:
                fault[1] -= 1
            return fault[0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "AssetStub/1"

    def log_message(self, fmt, *args):  # the JSON log is the record
        pass

    def send_json(self, status, payload):
        body = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def do_POST(self):
        state = self.server.state
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path)
        if path.path == TOKEN_PATH:
            self.answer_token(state, body, path)
        elif path.path.startswith(ASSET_PREFIX) and path.path[len(ASSET_PREFIX):] in ASSET_KINDS:
            self.answer_assets(state, body, path)
        else:
            state.log({"method": "POST", "path": self.path, "status": 404})
            self.send_json(404, {"error": "not found"})

    def do_GET(self):
        state = self.server.state
        path = urllib.parse.urlsplit(self.path)
        if not path.path.startswith(DEVICE_CONTROL_PREFIX):
            state.log({"method": "GET", "path": self.path, "status": 404})
            self.send_json(404, {"error": "not found"})
            return
        scheme, _, token = self.headers.get("Authorization", "").partition(" ")
        entry = {"method": "GET", "path": path.path, "query": path.query, "auth_scheme": scheme,
                 "bearer": token, "content_type": self.headers.get("Content-Type", "")}
        with state.lock:
            valid = scheme == "Bearer" and state.current_token is not None and token == state.current_token
        if not valid:
            entry["status"] = 401
            state.log(entry)
            self.send_json(401, {"error": "invalid_token"})
            return
        if state.controller_body is None:
            entry["status"] = 404
            state.log(entry)
            self.send_json(404, {"error": "no such controller"})
            return
        entry["status"] = 200
        state.log(entry)
        self.send_json(200, state.controller_body.encode("utf-8"))

    def credentials_ok(self, state, body):
        auth = self.headers.get("Authorization", "")
        scheme, _, value = auth.partition(" ")
        basic_ok = False
        if scheme == "Basic":
            try:
                decoded = base64.b64decode(value, validate=True).decode("utf-8")
                basic_ok = decoded == state.client_id + ":" + state.secret
            except (ValueError, UnicodeDecodeError):
                basic_ok = False
        try:
            form = urllib.parse.parse_qs(body.decode("ascii"), keep_blank_values=True, strict_parsing=True)
        except (ValueError, UnicodeDecodeError):
            form = {}
        form_ok = (form.get("client_id") == [state.client_id]
                   and form.get("client_secret") == [state.secret]
                   and form.get("grant_type") == ["client_credentials"])
        return scheme, basic_ok, form_ok

    def answer_token(self, state, body, path):
        scheme, basic_ok, form_ok = self.credentials_ok(state, body)
        entry = {"method": "POST", "path": path.path, "query": path.query, "auth_scheme": scheme,
                 "content_type": self.headers.get("Content-Type", ""),
                 "basic_ok": basic_ok, "form_ok": form_ok}
        if state.token_status != 200:
            entry["status"] = state.token_status
            state.log(entry)
            self.send_json(state.token_status, {"error": "unavailable"})
            return
        if not (basic_ok and form_ok):
            entry["status"] = 401
            state.log(entry)
            self.send_json(401, {"error": "invalid_client"})
            return
        if state.token_body is not None:
            entry["status"] = 200
            state.log(entry)
            self.send_json(200, state.token_body.encode())
            return
        with state.lock:
            state.tokens_issued += 1
            state.current_token = "token-%d" % state.tokens_issued
            state.posts_with_token = 0
            token = state.current_token
        entry["status"] = 200
        entry["issued"] = token
        state.log(entry)
        self.send_json(200, {"access_token": token, "token_type": "bearer", "expires_in": 3600})

    def answer_assets(self, state, body, path):
        kind = path.path[len(ASSET_PREFIX):]
        auth = self.headers.get("Authorization", "")
        scheme, _, token = auth.partition(" ")
        entry = {"method": "POST", "path": path.path, "query": path.query, "kind": kind,
                 "auth_scheme": scheme, "bearer": token,
                 "content_type": self.headers.get("Content-Type", "")}
        try:
            entry["body"] = json.loads(body.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            entry["body_text"] = body.decode("utf-8", "replace")
        fault = state.take_fault(kind)
        if fault == "hang":
            entry["status"] = "hang"
            state.log(entry)
            time.sleep(HANG_SECONDS)
            return
        if fault is not None:
            entry["status"] = int(fault)
            state.log(entry)
            self.send_json(int(fault), {"error": "injected"})
            return
        with state.lock:
            valid = scheme == "Bearer" and state.current_token is not None and token == state.current_token
            if valid:
                state.posts_with_token += 1
                if state.revoke_after and state.posts_with_token >= state.revoke_after:
                    state.current_token = None  # the next post needs a new token
        if not valid:
            entry["status"] = 401
            state.log(entry)
            self.send_json(401, {"error": "invalid_token"})
            return
        if "body" not in entry or not isinstance(entry["body"], list):
            entry["status"] = 400
            state.log(entry)
            self.send_json(400, {"error": "expected a JSON array"})
            return
        entry["status"] = 200
        state.log(entry)
        self.send_json(200, {"accepted": len(entry["body"])})


def main():
    parser = argparse.ArgumentParser(description="HTTPS stand-in for the local asset service")
    parser.add_argument("--cert", required=True, help="server certificate chain (PEM)")
    parser.add_argument("--key", required=True, help="server private key (PEM)")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--log", help="append one JSON line per request to this file")
    parser.add_argument("--client-id", default="rrhzwxmo-hxu-yqrger")
    parser.add_argument("--revoke-after", type=int, default=0,
                        help="forget the current token after this many accepted posts (0: never)")
    parser.add_argument("--fault", action="append", default=[],
                        help="KIND:STATUS:COUNT answers the next COUNT posts of KIND with STATUS "
                             "(or 'hang' to never answer); COUNT -1 means always")
    parser.add_argument("--token-status", type=int, default=200, help="answer token requests with this status")
    parser.add_argument("--token-body", help="answer good token requests with this body instead of a token")
    parser.add_argument("--controller-body", help="answer of the device-control request of any controller")
    args = parser.parse_args()

    if not only_loopback_here() and not only_lab_addresses_here():
        print("assetservice: refusing to run outside a network namespace of its own "
              "(start it under `unshare -n` with lo up)", file=sys.stderr)
        return 2
    secret = os.environ.get(SECRET_VARIABLE)
    if not secret:
        print("assetservice: %s is not set" % SECRET_VARIABLE, file=sys.stderr)
        return 2
    for spec in args.fault:
        parts = spec.split(":")
        if len(parts) != 3 or parts[0] not in ASSET_KINDS:
            print("assetservice: bad --fault %r" % spec, file=sys.stderr)
            return 2

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)

    server = ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.state = StubState(args, secret)
    print("ready %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
