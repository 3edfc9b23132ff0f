# SPDX-License-Identifier: MIT
"""The chat server that a person runs for themselves (scripts/chat-server.sh start, account, stop).

One run through its life: the first start makes its CA and picks ports; account writes a ready account
file and a password file that no other user can read, and a peer logs in with exactly what the account
file says. bob writes to ann and sends her a clip while she is away; the server is stopped and started
again, takes the same ports and keeps its CA, and ann, logging in with her unchanged account file, gets
the message and the clip's link in order and fetches the clip whole. Then a program holds the server's
port across a start: the server moves and the account files follow it.

The server runs detached, as a person's does; a watcher that the kernel ends with this test stops it
whatever ends the test.
"""
import argparse
import asyncio
import os
import re
import socket
import ssl
import stat
import subprocess
import sys
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from peers import Peer  # noqa: E402

failures = []


def check(ok, what):
    print(('ok: ' if ok else 'FAILED: ') + what)
    if not ok:
        failures.append(what)


def server(script, *args):
    run = subprocess.run([str(script), *args], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise RuntimeError(f'{" ".join(args)} failed: {run.stdout}{run.stderr}')
    return run.stdout


def read_account(path):
    fields = {}
    for line in Path(path).read_text().splitlines():
        if line.strip() and not line.startswith('#'):
            key, value = line.split('=', 1)
            fields[key.strip()] = value.strip()
    return fields


async def login(account, collect=None):
    """A peer logged in with the account file's address, server, port, password file and CA."""
    a = read_account(account)
    password = Path(a['password-file']).read_text().splitlines()[0]
    peer = Peer(a['address'], password, a['ca-file'], asyncio.get_running_loop())
    if collect is not None:
        peer.add_event_handler('message', lambda m: collect.append(m) if m['type'] in ('chat', 'normal') else None)
    await peer.login(a['host'], a['port'])
    return peer


async def logout(peer):
    peer.disconnect()
    await asyncio.wait_for(peer.lost.wait(), 10)


def others_can_learn(folder, secrets):
    """Whether a user other than the owner can read any secret out of the folder (as nobody, when this
    runs as root; None when it cannot be asked)."""
    if os.getuid() != 0:
        return None
    probe = r'''
import os, sys
secrets = sys.stdin.read().split()
for root, dirs, files in os.walk(sys.argv[1]):
    for f in files:
        try:
            data = open(os.path.join(root, f), 'rb').read().decode('latin-1')
        except OSError:
            continue
        for s in secrets:
            if s in data:
                print(os.path.join(root, f))
'''
    run = subprocess.run(['setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups', '--',
                          sys.executable, '-c', probe, str(folder)],
                         input='\n'.join(secrets), capture_output=True, text=True, timeout=60)
    return run.stdout.split()


def port_taken(port):
    with socket.socket() as s:
        try:
            s.connect(('127.0.0.1', int(port)))
            return True
        except OSError:
            return False


async def life(script, folder):
    out = server(script, 'start', str(folder))
    env = dict(re.findall(r'^(TQ_CHAT_\w+)=(.*)$', (folder / 'server.env').read_text(), re.M))
    port, https = env['TQ_CHAT_PORT'], env['TQ_CHAT_HTTPS_PORT']
    check(f'127.0.0.1 port {port}' in out and f'https://localhost:{https}/' in out and str(folder) in out,
          'the start says where it listens')
    check('Made a new certificate authority' in out, 'the first start says that it made the CA')

    for name in ('ann', 'bob'):
        out = server(script, 'account', name, str(folder))
        check(f'{folder}/accounts/{name}.account' in out, f'account {name} names its account file')
    accounts = folder / 'accounts'
    password_file = accounts / 'ann.password'
    check(stat.S_IMODE(accounts.stat().st_mode) == 0o700, 'the accounts folder is closed to others')
    check(stat.S_IMODE(password_file.stat().st_mode) == 0o600, 'the password file is mode 0600')
    secrets = [(accounts / f'{n}.password').read_text().split()[0] for n in ('ann', 'bob')]
    check(len(secrets[0]) >= 20 and secrets[0] != secrets[1], 'each account has a long password of its own')
    learnt = others_can_learn(folder, secrets)
    if learnt is None:
        print('note: not root, so no other user is asked to read the passwords')
    else:
        check(learnt == [], f'no other user reads a password out of the server folder {learnt}')
    out = server(script, 'account', 'ann', str(folder))
    check('keeps its password' in out and (accounts / 'ann.password').read_text().split()[0] == secrets[0],
          'account again keeps the password')
    ca = (folder / 'certs' / 'ca.pem').read_bytes()
    before = (accounts / 'ann.account').read_text()

    # bob writes to ann and sends her a clip while she is away.
    clip = os.urandom(300_000)
    bob = await login(accounts / 'bob.account')
    link = await bob.upload(env['TQ_CHAT_UPLOAD'], 'away.mov', clip, env['TQ_CHAT_CA'], 'video/quicktime')
    bob.say('ann@localhost', 'written while you were away')
    bob.send_link('ann@localhost', link, name='away.mov', size=len(clip))
    await asyncio.sleep(1)
    await logout(bob)

    server(script, 'stop', str(folder))
    check(not port_taken(port) and not port_taken(https), 'stop leaves nothing listening')
    out = server(script, 'start', str(folder))
    check(f'127.0.0.1 port {port}' in out and f'https://localhost:{https}/' in out,
          'a start again takes the same ports')
    check('Kept its certificate authority' in out and (folder / 'certs' / 'ca.pem').read_bytes() == ca,
          'a start again keeps the CA')
    check((accounts / 'ann.account').read_text() == before, 'the account file holds after a start again')

    got = []
    ann = await login(accounts / 'ann.account', got)
    for _ in range(100):
        if len(got) >= 2:
            break
        await asyncio.sleep(0.1)
    await logout(ann)
    bodies = [m['body'] for m in got]
    check(bodies == ['written while you were away', link],
          f'ann gets what was sent while she was away, in order, at login ({bodies})')
    context = ssl.create_default_context(cafile=env['TQ_CHAT_CA'])
    with urllib.request.urlopen(link, context=context, timeout=30) as r:
        check(r.read() == clip, 'the clip sent while she was away is still there, whole')

    # A program holds the server's port while it is stopped: the start moves, and the files follow.
    server(script, 'stop', str(folder))
    with socket.socket() as holder:
        holder.bind(('127.0.0.1', int(port)))
        holder.listen()
        out = server(script, 'start', str(folder))
        moved = read_account(accounts / 'ann.account')['port']
        check(moved != port and f'127.0.0.1 port {moved}' in out and 'ports moved' in out,
              'a start moves off a port that another program holds and says so')
        ann = await login(accounts / 'ann.account')
        await logout(ann)
        check(True, 'ann logs in with the rewritten account file')
    server(script, 'stop', str(folder))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--scripts', required=True)
    parser.add_argument('--work', required=True)
    args = parser.parse_args()
    folder = Path(args.work).resolve()
    subprocess.run(['rm', '-rf', str(folder)], check=True)
    folder.parent.mkdir(parents=True, exist_ok=True)
    script = Path(args.scripts) / 'chat-server.sh'
    watcher = subprocess.Popen(['setpriv', '--pdeathsig', 'TERM', '--', 'bash', '-c',
                                'trap \'"$0" stop "$1"; exit 0\' TERM; while :; do sleep 1; done',
                                str(script), str(folder)])
    try:
        asyncio.run(asyncio.wait_for(life(script, folder), 240))
    except (Exception, asyncio.TimeoutError) as e:
        failures.append(f'the run ended early: {e!r}')
        print(f'FAILED: the run ended early: {e!r}')
    finally:
        subprocess.run([str(script), 'stop', str(folder)])
        watcher.terminate()
        watcher.wait()
    print(f'{len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
