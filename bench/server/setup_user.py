#!/usr/bin/env python3
"""Creates the benchmark user (prints its token) or adds notes with transcripts to it."""
import argparse
import http.client
import json
import urllib.parse
import uuid

parser = argparse.ArgumentParser()
parser.add_argument("base")
parser.add_argument("--token")
parser.add_argument("--notes", type=int, default=0)
args = parser.parse_args()

url = urllib.parse.urlparse(args.base)
conn = http.client.HTTPConnection(url.hostname, url.port)


def call(method, path, body=None, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    conn.request(method, path, json.dumps(body) if body is not None else None, headers)
    reply = conn.getresponse()
    data = reply.read()
    if reply.status >= 300:
        raise SystemExit(f"{method} {path}: {reply.status} {data[:200]!r}")
    return json.loads(data) if data else None


token = args.token
if not token:
    email = f"bench-{uuid.uuid4().hex[:12]}@example.org"
    call("POST", "/api/auth/signup", {"name": "Bench", "email": email, "password": "benchmark password"})
    token = call("POST", "/api/auth/token", {"email": email, "password": "benchmark password"})["token"]
    print(token)

raw = ("So I was thinking about the launch plan again this morning, and I need to call the printer about the "
       "stickers before friday. We decided to keep the blue logo. ") * 3
for i in range(args.notes):
    note = call("POST", "/api/notes", {"title": "Untitled"}, token)["data"]["id"]
    call("PATCH", f"/api/notes/{note}", {"raw": raw, "title": f"Thought {i}", "durationSec": 14}, token)
