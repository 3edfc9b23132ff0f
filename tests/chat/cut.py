#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A conversation that survives a cut, between two `tqhost chat` clients (ann and bob) over the project's
chat server (run under scripts/with-chat-server.sh). Each sends the other a 64 MiB clip, at most 16 MiB a
second, so that each transfer takes a few seconds; the connection is cut in the middle of the uploads and
again in the middle of the downloads:

  restart  the server is restarted (same ports, same data; a new process that kept no stream): the
           clients connect again and start new sessions, each upload asks for a new slot and starts
           again, each download goes on from where it stopped with a range request.
  relay    each client's connection goes through a relay of the test's own that is cut (the server keeps
           the streams): the clients resume their streams; the transfers, which do not go through the
           relay, run on.

Either way each clip arrives whole, and once; a text that ann types while she is away reaches bob once
she is back; both runs end with 0 and nothing registered.

Usage: cut.py --case NAME --tqhost PROGRAM --install DIR --work DIR [--scripts DIR]; cut.py --list
"""
import asyncio
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from peers import Relay, case_arguments  # noqa: E402

DOMAIN = os.environ.get('TQ_CHAT_DOMAIN', 'localhost')
SIZE = 64 << 20
RATE = 16 << 20


class Client:
    """One `tqhost chat` driven line by line through its standard input; its lines gathered as they come."""

    def __init__(self, name, proc):
        self.name, self.proc, self.lines = name, proc, []
        self.reader = asyncio.ensure_future(self._read())

    async def _read(self):
        while line := await self.proc.stdout.readline():
            self.lines.append(line.decode('utf-8', 'replace').rstrip('\n'))
            print(f'{self.name}| {self.lines[-1]}', flush=True)

    def type(self, line):
        self.proc.stdin.write((line + '\n').encode())

    def count(self, pattern):
        return sum(bool(re.search(pattern, l)) for l in self.lines)

    async def wait(self, pattern, n=1, timeout=60):
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        while self.count(pattern) < n:
            if loop.time() > end or self.reader.done():
                raise AssertionError(f'{self.name}: no {n}th line like {pattern!r} in {timeout} s')
            await asyncio.sleep(0.05)


def write_private(path, text):
    Path(path).write_text(text)
    Path(path).chmod(0o600)


def clip(path, seed):
    """SIZE bytes that differ from those of any other seed, and from each other within a range."""
    block = hashlib.sha256(seed.encode()).digest() * 2048  # 64 KiB
    with open(path, 'wb') as f:
        for i in range(SIZE // len(block)):
            f.write(i.to_bytes(4, 'little') + block[4:])


async def start(args, work, name, port):
    env = os.environ
    accounts = work / 'accounts'
    write_private(accounts / f'{name}.account', '\n'.join([
        f'address = {name}@{DOMAIN}', f'host = {env["TQ_CHAT_HOST"]}', f'port = {port}',
        f'password-file = {name}.password', f'ca-file = {env["TQ_CHAT_CA"]}',
        f'upload-origin = https://{DOMAIN}:{env["TQ_CHAT_HTTPS_PORT"]}', f'max-rate = {RATE}',
        f'max-download = {SIZE}']) + '\n')
    proc = await asyncio.create_subprocess_exec(
        args.tqhost, '--install', args.install, '--folder', str(work / name), 'chat', '--account',
        str(accounts / f'{name}.account'), '--script', '-', '--timeout', '120',
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    return Client(name, proc)


async def run(args, work, how):
    env = os.environ
    accounts = work / 'accounts'
    accounts.mkdir(parents=True)
    for name in ('ann', 'bob'):
        write_private(accounts / f'{name}.password', os.urandom(18).hex() + '\n')
        subprocess.run([str(Path(args.scripts) / 'chat-server.sh'), 'adduser', env['TQ_CHAT_DIR'], name,
                        str(accounts / f'{name}.password')], check=True)
    media = work / 'media'
    media.mkdir()
    clip(media / 'from-ann.mov', 'ann')
    clip(media / 'from-bob.mov', 'bob')
    relays = {}
    if how == 'relay':
        for name in ('ann', 'bob'):
            relays[name] = await Relay(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT']).start()
    port = lambda name: relays[name].port if relays else env['TQ_CHAT_PORT']
    ann = await start(args, work, 'ann', port('ann'))
    bob = await start(args, work, 'bob', port('bob'))
    both = (ann, bob)

    def cut():
        if relays:
            for r in relays.values():
                r.cut()
        else:
            os.kill(int(env['TQ_CHAT_SERVE_PID']), signal.SIGUSR1)

    async def mid_transfer(pattern):
        """Until both clients are about a quarter through the transfer that the line names."""
        for c in both:
            await c.wait(pattern, timeout=90)
        await asyncio.sleep(SIZE / RATE / 4)

    try:
        ann.type('wait-online bob 30')
        bob.type('wait-online ann 30')
        for c in both:
            await c.wait(r'^== 1\. .* ok|presence: \S+ is online', timeout=30)
        ann.type(f'send bob {media / "from-ann.mov"}')
        bob.type(f'send ann {media / "from-bob.mov"}')
        await mid_transfer(r'^  uploads ')
        cut()
        for c in both:
            await c.wait(r'^chat: the connection was lost', timeout=30)
            await c.wait(r'^chat: back online as ', timeout=60)
        # The uploads end, each clip is offered once; the downloads are cut a quarter through.
        for c in both:
            await c.wait(r'^  clip to \S+ sent: ', timeout=90)
        await mid_transfer(r'^  clip offered by ')
        cut()
        await ann.wait(r'^chat: the connection was lost', 2, timeout=30)
        # Typed while away: it waits for the connection.
        ann.type('say bob typed while away')
        await ann.wait(r'not connected: it goes when the connection is back', timeout=10)
        for c, peer, mine in ((ann, 'bob', 'from-bob.mov'), (bob, 'ann', 'from-ann.mov')):
            c.type(f'wait-clip {peer} 120')
            c.type(f'expect-file {peer} {media / mine}')
        bob.type('wait-text ann 60 typed while away')
        for c in both:
            c.type('quit')
            c.proc.stdin.close()
        codes = [await asyncio.wait_for(c.proc.wait(), 180) for c in both]
        for c in both:
            await c.reader
    finally:
        for c in both:
            if c.proc.returncode is None:
                os.killpg(c.proc.pid, signal.SIGKILL)
                await c.proc.wait()
        for r in relays.values():
            r.stop()

    failures = []

    def check(ok, what):
        print(('ok: ' if ok else 'FAILED: ') + what, flush=True)
        if not ok:
            failures.append(what)

    for c, code in zip(both, codes):
        check(code == 0, f'{c.name} ends with 0, not {code}')
        check(c.count(r'^chat: 0 transfers still registered') == 1, f'{c.name} leaves no transfer registered')
        check(c.count(r'^  clip offered by ') == 1, f'{c.name} is offered the clip once')
        check(c.count(r'^  clip from \S+ arrived: ') == 1, f'{c.name}\'s clip arrives once')
        check(c.count(r'^  clip to \S+ sent: ') == 1, f'{c.name}\'s clip is sent once')
        check(c.count(r'^chat: back online as ') == 2, f'{c.name} is back online after each cut')
        if how == 'restart':
            check(c.count(r'a new session') == 2, f'{c.name} starts a new session after each restart')
            check(c.count(r'^  asks the upload service for a new slot for ') >= 1,
                  f'{c.name} asks for a new slot for the upload that was cut')
            froms = [int(m.group(1)) for l in c.lines if (m := re.search(r'it goes on from byte (\d+) ', l))]
            check(any(0 < n < SIZE for n in froms), f'{c.name}\'s download goes on from where it stopped: {froms}')
        else:
            check(c.count(r'the stream was resumed') == 2, f'{c.name} resumes the stream after each cut')
            check(c.count(r'was cut') == 0, f'no transfer of {c.name}\'s was cut by the relay')
    check(bob.count(r'^  text from ann\b.*: "typed while away"') == 1, 'what ann typed while away reached bob once')
    return failures


def main():
    args = case_arguments()
    cases = ['restart', 'relay']
    if args.list:
        print('\n'.join(cases))
        return 0
    if 'TQ_CHAT_DIR' not in os.environ:
        print('cut.py: run it under scripts/with-chat-server.sh', file=sys.stderr)
        return 2
    work = Path(args.work).resolve()
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    try:
        failures = asyncio.run(asyncio.wait_for(run(args, work, args.case), 280))
    except (Exception, asyncio.TimeoutError) as e:
        print(f'FAILED: {args.case}: {e!r}')
        return 1
    print(f'{args.case}: {"passed" if not failures else f"{len(failures)} failed"}')
    if not failures:
        shutil.rmtree(work, ignore_errors=True)  # two clips of 64 MiB on each side
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
