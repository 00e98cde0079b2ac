#!/usr/bin/env python3
"""Loads notes of about 300 words into one zubd account through its API, then times
GET /api/notes/search against GET /api/notes, one request at a time, interleaved, and prints
p50 and p99 of each."""
import argparse
import concurrent.futures
import http.client
import json
import random
import statistics
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("base")
parser.add_argument("--notes", type=int, default=10000)
parser.add_argument("--rounds", type=int, default=200)
parser.add_argument("--loaders", type=int, default=4)
args = parser.parse_args()
url = urllib.parse.urlparse(args.base)

COMMON = ("so I was thinking about the plan for next week and we need to talk with the team about "
          "budget hiring design review launch customer feedback meeting notes call email friday monday "
          "project roadmap deadline priority report numbers growth sales marketing support product "
          "release testing bug fix server client mobile app website analytics dashboard metrics quarter "
          "goal idea question answer decision decided follow up later today tomorrow morning afternoon").split()
RARE = [f"{a}{b}" for a in ("zor", "quil", "mab", "tresk", "vorn", "plix", "dran", "kesh") for b in
        ("ana", "ito", "elle", "umber", "ock", "ari", "enne", "ost")]  # 64 words, each in about 1.5% of notes


def connect():
    return http.client.HTTPConnection(url.hostname, url.port, timeout=60)


def call(conn, method, path, body=None, token=None):
    headers = {"Content-Type": "application/json"} if body is not None else {}
    if token:
        headers["Authorization"] = "Bearer " + token
    conn.request(method, path, json.dumps(body) if body is not None else None, headers)
    reply = conn.getresponse()
    data = reply.read()
    if reply.status >= 300:
        raise SystemExit(f"{method} {path}: {reply.status} {data[:200]!r}")
    return data


def transcript(rng):
    words = [rng.choice(COMMON) for _ in range(300)]
    for _ in range(2):
        words[rng.randrange(300)] = rng.choice(RARE)
    sentences, out = [], []
    for i, w in enumerate(words):
        out.append(w)
        if i % 15 == 14:
            sentences.append(" ".join(out).capitalize() + ".")
            out = []
    return " ".join(sentences)


conn = connect()
email = f"search-bench-{random.randrange(1 << 40):x}@example.org"
call(conn, "POST", "/api/auth/signup", {"name": "Bench", "email": email, "password": "benchmark password"})
token = json.loads(call(conn, "POST", "/api/auth/token", {"email": email, "password": "benchmark password"}))["token"]


def load(worker):
    rng = random.Random(worker)
    c = connect()
    for i in range(worker, args.notes, args.loaders):
        note = json.loads(call(c, "POST", "/api/notes", {"title": "Untitled"}, token))["data"]["id"]
        call(c, "PATCH", f"/api/notes/{note}", {"raw": transcript(rng), "title": f"Thought {i}"}, token)


started = time.monotonic()
with concurrent.futures.ThreadPoolExecutor(args.loaders) as pool:
    list(pool.map(load, range(args.loaders)))
print(f"loaded {args.notes} notes of 300 words through the API in {time.monotonic() - started:.0f} s")
conn = connect()  # the first one sat idle past zubd's keep-alive while the notes went in

queries = {
    "rare word": lambda rng: rng.choice(RARE),
    "common word": lambda rng: rng.choice(COMMON[20:]),
    "two words": lambda rng: rng.choice(RARE) + " " + rng.choice(COMMON[20:]),
    "word start (typing)": lambda rng: rng.choice(RARE)[:4],
}
timings = {name: [] for name in queries}
timings["GET /api/notes"] = []
counts = {name: [] for name in queries}
rng = random.Random(7)


def timed(path):
    t = time.perf_counter()
    data = call(conn, "GET", path, token=token)
    return (time.perf_counter() - t) * 1000, data


for _ in range(3):  # warm the caches
    timed("/api/notes")
    timed("/api/notes/search?q=plan")
for _ in range(args.rounds):
    ms, _ = timed("/api/notes")
    timings["GET /api/notes"].append(ms)
    for name, make in queries.items():
        ms, data = timed("/api/notes/search?q=" + urllib.parse.quote(make(rng)))
        timings[name].append(ms)
        counts[name].append(len(json.loads(data)["data"]))


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


print(f"{args.rounds} rounds, one request at a time, keep-alive, interleaved")
for name, values in timings.items():
    label = name if name.startswith("GET") else f"GET /api/notes/search ({name})"
    extra = f"   results {statistics.mean(counts[name]):.0f} on average" if name in counts else ""
    print(f"{label:48} p50 {pct(values, 50):7.2f} ms   p99 {pct(values, 99):7.2f} ms{extra}")
