#!/usr/bin/env python3
"""The one stand-in for the zub service the real-binary tests use. Either it answers by itself
for a signed-in user with empty lists (and whatever folders and transcript the test gives),
or, with `upstream`, it passes every request unchanged to a real zubd and answers with its
reply. Either way every exchange is kept, so that a test waits for what the client did
without the client printing anything: in memory (`exchanges`, `seen`, `uploads`) and, with an
`out` folder, one JSON object a line in OUT/exchanges.jsonl, which starts with method, path
and status. Each upload's "audio" part is written to OUT/upload-N.webm.

As a program (for the scripted runs), it serves until killed and touches OUT/ready once it
listens; with --zubd it first starts the real zubd on a free port and passes everything to it:
  fakeservice.py PORT OUT [--transcript TEXT] [--zubd BINARY]
"""
import email.parser
import email.policy
import http.client
import json
import os
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Headers of one connection only, which a relay must not pass on.
HOP = {"connection", "keep-alive", "transfer-encoding", "upgrade", "proxy-connection", "te", "trailer"}


def as_json(data):
    try:
        return json.loads(data) if data else None
    except ValueError:
        return None


def multipart_parts(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    for part in message.get_payload():
        yield (part.get_param("name", header="content-disposition"), part.get_filename(),
               str(part.get("Content-Type") or ""), part.get_payload(decode=True))


class FakeService:
    def __init__(self, port, out=None, upstream=None, folders=(), transcript="remember to call the printer",
                 processed="Remember to call the printer.", host="127.0.0.1", bind_timeout=0):
        self.out = out
        self.upstream = upstream
        self.folders = list(folders)
        self.transcript = transcript
        self.processed = processed
        self.exchanges = []
        self.uploads = []
        self.notes_created = 0
        self.lock = threading.Lock()
        if out:
            os.makedirs(out, exist_ok=True)
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                if service.upstream:
                    status, headers, data = service.relay(self, body)
                else:
                    status, headers, data = service.answer(self.command, self.path.split("?")[0])
                # Kept before the client hears the reply: whatever it does next comes later.
                service.keep(self.command, self.path.split("?")[0], status, self.headers, body, data)
                try:
                    self.send_response(status)
                    for key, value in headers:
                        self.send_header(key, value)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                    self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client gave up on the request (a screen was left); it is still kept

            do_GET = do_POST = do_PATCH = do_PUT = do_DELETE = handle_any

        # The port may be held a while by something that is going away: keep trying.
        deadline = time.monotonic() + bind_timeout
        while True:
            try:
                self.server = ThreadingHTTPServer((host, port), Handler)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    # -- answering ------------------------------------------------------------------------

    def answer(self, method, path):
        def reply(value, status=200):
            return status, [("Content-Type", "application/json")], json.dumps(value).encode()

        if method == "GET" and path == "/api/me":
            return reply({"data": {"onboardedAt": "2024-03-01T10:00:00Z", "hotkey": ""}})
        if method == "GET" and path == "/api/stats":
            return reply({"data": {"totalNotes": 0, "totalSeconds": 0, "todosDone": 0, "throwbacks": []}})
        if method == "GET" and path == "/api/folders":
            return reply({"data": self.folders})
        if method == "GET" and path in ("/api/notes", "/api/modes", "/api/todos", "/api/dictionary"):
            return reply({"data": []})
        if method == "POST" and path == "/api/notes":
            with self.lock:
                note = "e2enote%d" % self.notes_created
                self.notes_created += 1
            return reply({"data": {"id": note, "title": "Untitled", "createdAt": "2024-03-13T15:00:00Z"}})
        if method == "POST" and path == "/api/transcribe":
            return reply({"transcript": self.transcript, "segments": []})
        if method == "POST" and path == "/api/process":
            return reply({"result": self.processed})
        if method == "POST" and path.endswith("/enrich"):
            return reply({"data": {"todos": []}})
        return reply({})

    def relay(self, handler, body):
        # Replies come back uncompressed, so that they can be kept: the client accepts
        # encodings (brotli) this relay could not read.
        headers = {k: v for k, v in handler.headers.items()
                   if k.lower() not in HOP and k.lower() not in ("host", "accept-encoding")}
        upstream = http.client.HTTPConnection("127.0.0.1", self.upstream, timeout=120)
        try:
            upstream.request(handler.command, handler.path, body=body, headers=headers)
            reply = upstream.getresponse()
            data = reply.read()
            status, reply_headers = reply.status, reply.getheaders()
        finally:
            upstream.close()
        kept = [(k, v) for k, v in reply_headers if k.lower() not in HOP and k.lower() != "content-length"]
        return status, kept, data

    # -- keeping --------------------------------------------------------------------------

    def keep(self, method, path, status, headers, body, reply):
        content_type = headers.get("Content-Type") or ""
        entry = {"method": method, "path": path, "status": status,
                 "request": as_json(body) if "json" in content_type else None,
                 "reply": as_json(reply), "bytes": len(body)}
        with self.lock:
            if method == "POST" and path == "/api/transcribe" and content_type.startswith("multipart/"):
                for name, file_name, part_type, data in multipart_parts(content_type, body):
                    if name == "audio" and self.out:
                        file = os.path.join(self.out, "upload-%d.webm" % (len(self.uploads) + 1))
                        with open(file, "wb") as f:
                            f.write(data)
                        entry.update({"part": name, "fileName": file_name, "contentType": part_type, "file": file})
                        self.uploads.append(file)
            self.exchanges.append(entry)
            if self.out:
                with open(os.path.join(self.out, "exchanges.jsonl"), "a") as log:
                    log.write(json.dumps(entry) + "\n")

    def seen(self, method, path):
        with self.lock:
            return [e for e in self.exchanges if e["method"] == method and e["path"] == path]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def main(argv):
    import argparse

    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("out")
    parser.add_argument("--transcript", default="remember to call the printer")
    parser.add_argument("--zubd", help="the zubd binary to start and pass every request to")
    options = parser.parse_args(argv)
    os.makedirs(options.out, exist_ok=True)
    upstream = None
    if options.zubd:
        from world import Zubd

        zubd = Zubd(options.zubd, "127.0.0.1:0", os.path.join(options.out, "zubd.sqlite3"),
                    os.path.join(options.out, "zubd.log"))
        upstream = int(zubd.url.rsplit(":", 1)[1])

        # Told to stop, stop zubd too: it would otherwise outlive the run.
        def stop(*_):
            zubd.stop()
            os._exit(0)
        signal.signal(signal.SIGTERM, stop)
        signal.signal(signal.SIGINT, stop)
    FakeService(options.port, options.out, upstream=upstream, transcript=options.transcript, bind_timeout=30)
    open(os.path.join(options.out, "ready"), "w").close()
    threading.Event().wait()


if __name__ == "__main__":
    main(sys.argv[1:])
