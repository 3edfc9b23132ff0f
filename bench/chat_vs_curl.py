#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# One clip from ann to bob through the chat server, two tqhost chat clients against the curl tool alone
# moving the same file through the same upload service (PUT, then GET), rounds taking turns. Runs inside
# scripts/with-chat-server.sh (the server's address in the environment). Prints the medians' ratio and what
# the library's progress path cost each client against its transfer's time.
# Usage: chat_vs_curl.py TQHOST SLOT_PROGRAM FOLDER MEGABYTES ROUNDS
import os, re, statistics, subprocess, sys, threading, time

tqhost, slot_program, folder, megabytes, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
# ann's own program where it is another client's (the Windows one under Wine).
programs = {"ann": sys.argv[6] if len(sys.argv) > 6 else tqhost, "bob": tqhost}
env = os.environ
os.chdir(folder)
for user in ("ann", "bob"):
    old = os.umask(0o077)
    with open(f"{user}.password", "w") as f:
        f.write(os.urandom(18).hex() + "\n")
    os.umask(old)
    subprocess.run([env["TQ_ROOT"] + "/scripts/chat-server.sh", "adduser", env["TQ_CHAT_DIR"], user,
                    os.path.abspath(f"{user}.password")], check=True)
    with open(f"{user}.account", "w") as f:
        f.write(f"address = {user}@{env['TQ_CHAT_DOMAIN']}\nhost = {env['TQ_CHAT_HOST']}\nport = {env['TQ_CHAT_PORT']}\n"
                f"password-file = {user}.password\nca-file = {env['TQ_CHAT_CA']}\n"
                f"upload-origin = https://{env['TQ_CHAT_DOMAIN']}:{env['TQ_CHAT_HTTPS_PORT']}\n"
                f"stall-timeout = 60\nmax-download = {megabytes * 1048576}\n")
with open("clip.mov", "wb") as f:
    for _ in range(megabytes):
        f.write(os.urandom(1048576))
with open("ann.script", "w") as f:
    f.write("wait-online bob 60\nsend bob clip.mov\nwait-text bob 900 got\nquit\n")
with open("bob.script", "w") as f:
    f.write("wait-online ann 60\nwait-clip ann 900\nsay ann got it\nquit\n")

def client(user, stamps, lines):
    p = subprocess.Popen([programs[user], "--folder", f"run-{user}", "chat", "--account", f"{user}.account", "--script",
                          f"{user}.script"], stdout=subprocess.PIPE, text=True)
    for line in p.stdout:
        stamps.append((time.monotonic(), line))
        lines.append(line)
    return p.wait()

def chat_round():
    for user in ("ann", "bob"):
        subprocess.run(["rm", "-rf", f"run-{user}"], check=True)
    out = {"ann": [], "bob": []}
    stamps = {"ann": [], "bob": []}
    codes = {}
    threads = [threading.Thread(target=lambda u=u: codes.__setitem__(u, client(u, stamps[u], out[u]))) for u in out]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if codes != {"ann": 0, "bob": 0}:
        sys.exit("chat_vs_curl: a client failed:\n" + "".join(out["ann"][-20:] + out["bob"][-20:]))
    start = next(t for t, line in stamps["ann"] if line.startswith("  uploads "))
    sent = next(t for t, line in stamps["ann"] if line.startswith("  clip to bob sent"))
    end = next(t for t, line in stamps["bob"] if line.startswith("  clip from ann arrived"))
    print(f"  chat: upload {sent - start:.2f} s, then to the arrival {end - sent:.2f} s", flush=True)
    progress = {}
    for user in out:
        m = next(re.search(r"progress path: (\d+) calls, ([0-9.]+) s", l) for l in out[user] if "progress path" in l)
        progress[user] = (int(m.group(1)), float(m.group(2)))
    return end - start, progress

def curl_round():
    slot = subprocess.run([slot_program, "ann.account", "clip.mov", str(megabytes * 1048576)], check=True,
                          capture_output=True, text=True).stdout.splitlines()
    put, get, headers = slot[0], slot[1], slot[2:]
    ca = env["TQ_CHAT_CA"]
    start = time.monotonic()
    command = ["curl", "-sS", "--fail", "--cacert", ca, "-T", "clip.mov", "-H", "Content-Type: video/quicktime"]
    for h in headers:
        command += ["-H", h]
    subprocess.run(command + [put], check=True, stdout=subprocess.DEVNULL)
    put_end = time.monotonic()
    subprocess.run(["curl", "-sS", "--fail", "--cacert", ca, "-o", "got.mov", get], check=True)
    end = time.monotonic()
    print(f"  curl: upload {put_end - start:.2f} s, download {end - put_end:.2f} s", flush=True)
    if subprocess.run(["cmp", "-s", "got.mov", "clip.mov"]).returncode != 0:
        sys.exit("chat_vs_curl: curl moved other bytes")
    os.remove("got.mov")
    return end - start

chat_times, curl_times, shares = [], [], {"ann": [], "bob": []}
for r in range(rounds):
    for side in (("chat", "curl") if r % 2 == 0 else ("curl", "chat")):
        if side == "chat":
            t, progress = chat_round()
            chat_times.append(t)
            for user, (calls, seconds) in progress.items():
                shares[user].append((seconds / t, calls))
            print(f"round {r + 1}: chat {t:.2f} s; progress calls ann {progress['ann'][0]}, bob {progress['bob'][0]}", flush=True)
        else:
            t = curl_round()
            curl_times.append(t)
            print(f"round {r + 1}: curl {t:.2f} s", flush=True)
ratio = statistics.median(chat_times) / statistics.median(curl_times)
if len(sys.argv) > 6:
    print(f"chat transfer {megabytes} MB ann (Windows, under Wine) to bob / curl alone: ratio {ratio:.3f} (no goal on Wine)")
else:
    print(f"chat transfer {megabytes} MB ann to bob / curl alone: ratio {ratio:.3f} (goal at most 1.05)")
for user, what in (("ann", "upload"), ("bob", "download")):
    share = statistics.median(s for s, _ in shares[user])
    calls = statistics.median(c for _, c in shares[user])
    print(f"progress path of {user}'s {what} / the chat transfer: ratio {share:.5f} over {calls:.0f} chunks")
