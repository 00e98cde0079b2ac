#!/usr/bin/env python3
"""Real-time factor and word error rate of zubd's transcription on espeak-ng sentences."""
import http.client
import json
import os
import subprocess
import sys
import time
import urllib.parse
import uuid

base, token, work, pid = sys.argv[1:5]
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds():
    """User + system CPU time of zubd so far (immune to other load on the machine)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks

sentences = [
    "please call the bank tomorrow morning",
    "the weather is nice today",
    "remember to send the report to the team",
    "we should plan the project budget next week",
    "the meeting is on monday at ten",
]


def upload(path):
    """POST /api/transcribe with the one multipart part "audio", as the client sends it."""
    boundary = "zubdbench" + uuid.uuid4().hex
    with open(path, "rb") as f:
        audio = f.read()
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"recording.webm\"\r\n"
            f"Content-Type: audio/webm;codecs=opus\r\n\r\n").encode() + audio + f"\r\n--{boundary}--\r\n".encode()
    url = urllib.parse.urlparse(base)
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=300)
    conn.request("POST", "/api/transcribe", body, {"Authorization": "Bearer " + token,
                                                  "Content-Type": "multipart/form-data; boundary=" + boundary})
    return conn.getresponse().read().decode()


def words(text):
    return [w for w in "".join(c if c.isalnum() or c == "'" else " " for c in text.lower()).split() if w]


def edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (x != y))
    return row[len(b)]


total_audio = total_time = total_cpu = 0.0
errors = reference_words = 0
for sentence in sentences:
    stem = f"{work}/{uuid.uuid4().hex[:8]}"
    subprocess.run(["espeak-ng", "-v", "en-us", "-s", "130", "-w", stem + ".wav", sentence], check=True)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", stem + ".wav", "-c:a", "libopus",
                    "-b:a", "32k", stem + ".webm"], check=True)
    seconds = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    stem + ".webm"], check=True, capture_output=True, text=True).stdout)
    start = time.monotonic()
    cpu_start = cpu_seconds()
    reply = upload(stem + ".webm")
    elapsed = time.monotonic() - start
    cpu = cpu_seconds() - cpu_start
    total_cpu += cpu
    transcript = json.loads(reply).get("transcript", "")
    ref, hyp = words(sentence), words(transcript)
    errors += edit_distance(ref, hyp)
    reference_words += len(ref)
    total_audio += seconds
    total_time += elapsed
    print(f"  {seconds:4.1f}s audio in {elapsed:5.2f}s ({cpu:4.2f}s CPU)  \"{sentence}\" -> \"{transcript}\"")

print(f"real-time factor: {total_time / total_audio:.2f} wall clock, {total_cpu / total_audio:.2f} in zubd's CPU time "
      f"(below 1 is faster than real time; the first request includes loading the model)")
print(f"word error rate:  {100.0 * errors / reference_words:.1f}% over {reference_words} words")
