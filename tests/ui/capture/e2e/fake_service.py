#!/usr/bin/env python3
"""A stand-in for the zub service for the capture end-to-end run: a signed-in user with
empty lists, a note creation, and a transcription endpoint that keeps the uploaded audio.

Every request is appended to OUT/requests.jsonl; each upload's "audio" part is written to
OUT/upload-N.webm with its file name and content type in the log.

Usage: fake_service.py PORT OUT_DIR
"""
import email.parser
import email.policy
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = int(sys.argv[1])
OUT = sys.argv[2]
LOCK = threading.Lock()
UPLOADS = [0]

LISTS = {"/api/notes": [], "/api/folders": [], "/api/modes": [], "/api/todos": [], "/api/dictionary": []}


def multipart_parts(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    for part in message.get_payload():
        yield (part.get_param("name", header="content-disposition"), part.get_filename(),
               str(part.get("Content-Type") or ""), part.get_payload(decode=True))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, value):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path.split("?")[0]
        entry = {"method": self.command, "path": path}
        with LOCK:
            if self.command == "POST" and path == "/api/transcribe":
                UPLOADS[0] += 1
                for name, filename, ctype, data in multipart_parts(self.headers["Content-Type"], body):
                    if name == "audio":
                        file = os.path.join(OUT, "upload-%d.webm" % UPLOADS[0])
                        with open(file, "wb") as f:
                            f.write(data)
                        entry.update({"part": name, "fileName": filename, "contentType": ctype,
                                      "file": file, "bytes": len(data)})
            elif body and self.headers.get("Content-Type", "").startswith("application/json"):
                entry["json"] = json.loads(body)
            with open(os.path.join(OUT, "requests.jsonl"), "a") as log:
                log.write(json.dumps(entry) + "\n")

        if self.command == "GET" and path == "/api/me":
            return self.reply(200, {"data": {"onboardedAt": "2024-03-01T10:00:00Z", "hotkey": ""}})
        if self.command == "GET" and path == "/api/stats":
            return self.reply(200, {"data": {"totalNotes": 0, "totalSeconds": 0, "todosDone": 0, "throwbacks": []}})
        if self.command == "GET" and path in LISTS:
            return self.reply(200, {"data": LISTS[path]})
        if self.command == "POST" and path == "/api/notes":
            return self.reply(200, {"data": {"id": "e2enote%d" % UPLOADS[0], "title": "Untitled",
                                             "createdAt": "2024-03-13T15:00:00Z"}})
        if self.command == "POST" and path == "/api/transcribe":
            return self.reply(200, {"transcript": "remember to call the printer", "segments": []})
        if self.command == "POST" and path == "/api/process":
            return self.reply(200, {"result": "Remember to call the printer."})
        if self.command == "POST" and path.endswith("/enrich"):
            return self.reply(200, {"data": {"todos": []}})
        return self.reply(200, {})

    do_GET = do_POST = do_PATCH = do_DELETE = handle_any


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
