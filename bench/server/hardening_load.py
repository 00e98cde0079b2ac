#!/usr/bin/env python3
"""Load for bench_hardening.sh: running transcriptions, many notes, or the abuse table."""
import gzip
import http.client
import json
import os
import random
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import uuid

what, base = sys.argv[1], sys.argv[2]
url = urllib.parse.urlparse(base)


def speech_webm(work):
    stem = f"{work}/speech"
    text = ". ".join(["please call the bank tomorrow morning", "the weather is nice today",
                      "remember to send the report to the team"] * 2)
    subprocess.run(["espeak-ng", "-v", "en-us", "-s", "140", "-w", stem + ".wav", text], check=True)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", stem + ".wav", "-c:a", "libopus",
                    "-b:a", "32k", stem + ".webm"], check=True)
    with open(stem + ".webm", "rb") as f:
        return f.read()


def multipart(audio):
    boundary = "zubdbench" + uuid.uuid4().hex
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"recording.webm\"\r\n"
            f"Content-Type: audio/webm;codecs=opus\r\n\r\n").encode() + audio + f"\r\n--{boundary}--\r\n".encode()
    return body, "multipart/form-data; boundary=" + boundary


def transcriptions(tokens, work, seconds):
    """Four clients uploading recordings back to back for `seconds`, each as one of `tokens`
    (comma-separated): zubd shares its processing lane fairly between users, so four uploads
    of one user would mostly wait for each other."""
    tokens = tokens.split(",")
    body, kind = multipart(speech_webm(work))
    done = {"ok": 0, "busy": 0, "other": 0}
    lock = threading.Lock()
    stop = time.monotonic() + float(seconds)

    def client(token):
        while time.monotonic() < stop:
            conn = http.client.HTTPConnection(url.hostname, url.port, timeout=300)
            conn.request("POST", "/api/transcribe", body, {"Authorization": "Bearer " + token, "Content-Type": kind})
            status = conn.getresponse().status
            with lock:
                done["ok" if status == 200 else "busy" if status in (429, 503) else "other"] += 1
            conn.close()

    threads = [threading.Thread(target=client, args=(tokens[i % len(tokens)],)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(f"{done['ok']} transcriptions done, {done['busy']} answered 429 or 503, {done['other']} other")


VOCABULARY = ("launch plan printer stickers logo budget meeting monday report team bank morning weather garden "
              "invoice client design review travel lisbon flights hotel dentist birthday gift recipe dinner "
              "project deadline hiring interview roadmap server database backup laptop battery music guitar "
              "running training book library course exam physics history family weekend cinema coffee").split()


def notes(token, count):
    """Notes of 60 words: one in ten from a small set of topics, the rest from 3,000 other
    words drawn with a Zipf-like skew, so that a topic word is in a few hundred notes and
    common words in most, as in real notes."""
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=60)
    headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
    rng = random.Random(7)
    syllables = ["ka", "lo", "mi", "ren", "to", "sa", "vel", "qu", "dra", "po", "nin", "es", "ul", "bar", "fi"]
    others = sorted({"".join(rng.choice(syllables) for _ in range(rng.randint(2, 4))) for _ in range(4000)})[:3000]
    weights = [1.0 / (rank + 1) for rank in range(len(others))]
    for i in range(int(count)):
        conn.request("POST", "/api/notes", json.dumps({"title": "Untitled"}), headers)
        note = json.loads(conn.getresponse().read())["data"]["id"]
        words = [rng.choice(VOCABULARY) if rng.random() < 0.1 else rng.choices(others, weights)[0]
                 for _ in range(60)]
        raw = " ".join(words) + "."
        conn.request("PATCH", f"/api/notes/{note}", json.dumps({"raw": raw, "title": f"Thought {i}"}), headers)
        conn.getresponse().read()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def raw_status(source, head, body=b"", timeout=30):
    s = socket.create_connection((url.hostname, url.port), timeout=timeout, source_address=(source, 0))
    try:
        s.sendall(head)
        if body:
            s.settimeout(0.3)
            try:
                reply = s.recv(4096)
                if reply:
                    return int(reply[9:12])
            except socket.timeout:
                pass
            s.settimeout(timeout)
            try:
                s.sendall(body)
            except OSError:
                pass
        reply = s.recv(4096)
        return int(reply[9:12]) if reply.startswith(b"HTTP/1.") else 0
    except OSError:
        return 0
    finally:
        s.close()


def abuse(token, work, pid):
    peak = [0]
    running = [True]

    def sample():
        while running[0]:
            peak[0] = max(peak[0], rss_kib(pid))
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    auth = f"Authorization: Bearer {token}\r\n"
    statuses = {}
    statuses["2 GB chunked"] = raw_status("127.0.0.2", (
        "POST /api/notes HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n").encode(), b"80000000\r\n" + b"{" * 65536)
    bomb = gzip.compress(b"\0" * (300 * 1024 * 1024), 9)
    statuses["gzip bomb"] = raw_status("127.0.0.2", (
        "POST /api/notes HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Type: application/json\r\nContent-Encoding: gzip\r\n"
        f"Content-Length: {len(bomb)}\r\n\r\n").encode(), bomb)
    statuses["missing length"] = raw_status("127.0.0.2", (
        "POST /api/notes HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Type: application/json\r\n\r\n").encode(),
        b'{"title":"x"}')
    slow = []
    for i in range(300):
        s = socket.create_connection((url.hostname, url.port), source_address=(f"127.0.0.{10 + i % 5}", 0))
        s.sendall(b"GET /api/notes HTTP/1.1\r\nHost: x\r\n")
        slow.append(s)
    signups = {}
    for i in range(1000):
        body = json.dumps({"name": "n", "email": f"flood{i}-{uuid.uuid4().hex[:6]}@example.org",
                           "password": "long enough"}).encode()
        st = raw_status("127.0.0.5", ("POST /api/auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                      f"Content-Length: {len(body)}\r\n\r\n").encode() + body)
        signups[st] = signups.get(st, 0) + 1
    statuses["1,000 sign-ups"] = ", ".join(f"{n}× {s}" for s, n in sorted(signups.items()))
    piece, listing, hour = f"{work}/piece.webm", f"{work}/list.txt", f"{work}/hour.webm"
    q = ["-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
    subprocess.run(["ffmpeg", *q, "-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "60", "-c:a", "libopus",
                    "-b:a", "6k", piece], check=True)
    with open(listing, "w") as f:
        f.write(f"file '{piece}'\n" * 60)
    with open(hour, "wb") as out:
        subprocess.run(["ffmpeg", *q, "-f", "concat", "-safe", "0", "-i", listing, "-c", "copy", "-f", "webm",
                        "pipe:1"], check=True, stdout=out)
    with open(hour, "rb") as f:
        body, kind = multipart(f.read())
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=300)
    conn.request("POST", "/api/transcribe", body, {"Authorization": "Bearer " + token, "Content-Type": kind})
    statuses["hour of silence"] = conn.getresponse().status
    for s in slow:
        s.close()
    running[0] = False
    sampler.join()
    print("abuse table: " + "; ".join(f"{k} → {v}" for k, v in statuses.items()))
    print(f"peak resident memory of zubd during the abuse table: {peak[0] / 1024:.1f} MiB")


if what == "transcriptions":
    transcriptions(sys.argv[3], sys.argv[4], sys.argv[5])
elif what == "notes":
    notes(sys.argv[3], sys.argv[5])
elif what == "abuse":
    abuse(sys.argv[3], sys.argv[4], sys.argv[5])
