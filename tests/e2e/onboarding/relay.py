#!/usr/bin/env python3
"""A logging relay between the client and the real zubd: every request is passed on unchanged
and answered with zubd's reply; one JSON line per exchange (method, path, status, request and
reply bodies when they are JSON) is appended to OUT/exchanges.jsonl, so the run can wait for
what the client did without the client printing anything.

Usage: relay.py LISTEN_PORT ZUBD_PORT OUT_DIR
"""
import http.client
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LISTEN, UPSTREAM, OUT = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
LOCK = threading.Lock()
HOP = {"connection", "keep-alive", "transfer-encoding", "upgrade", "proxy-connection", "te", "trailer"}


def as_json(data):
    try:
        return json.loads(data) if data else None
    except ValueError:
        return None


class Relay(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def relay(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        # Replies come back uncompressed, so that they can be logged: the client accepts
        # encodings (brotli) this relay could not read.
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in HOP and k.lower() not in ("host", "accept-encoding")}
        upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=120)
        try:
            upstream.request(self.command, self.path, body=body, headers=headers)
            reply = upstream.getresponse()
            data = reply.read()
            status, reply_headers = reply.status, reply.getheaders()
        finally:
            upstream.close()
        self.send_response(status)
        for key, value in reply_headers:
            if key.lower() not in HOP and key.lower() != "content-length":
                self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up on the request (a screen was left); it is still logged
        entry = {"method": self.command, "path": self.path.split("?")[0], "status": status,
                 "request": as_json(body) if "json" in (self.headers.get("Content-Type") or "") else None,
                 "reply": as_json(data), "bytes": len(body)}
        with LOCK, open(OUT + "/exchanges.jsonl", "a") as log:
            log.write(json.dumps(entry) + "\n")

    do_GET = do_POST = do_PATCH = do_PUT = do_DELETE = relay


# The port is built into the client, and other runs on this machine may hold it for a
# while: keep trying, then tell the run that the relay is listening.
deadline = time.time() + 150
while True:
    try:
        server = ThreadingHTTPServer(("127.0.0.1", LISTEN), Relay)
        break
    except OSError:
        if time.time() > deadline:
            raise
        time.sleep(0.2)
open(OUT + "/relay-ready", "w").close()
server.serve_forever()
