#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The chat client as a person uses it, against the project's chat server (run under
scripts/with-chat-server.sh). ann is `tqhost chat` without a script; bob is a peer of the test's own.

  terminal  ann at a terminal (a tmux pane): a prompt, a line being typed that a text from bob does not
            break, /help, the history, a clip named with a blank and quotes, and quit.
  stream    ann's standard input a pipe that stays open: each command runs when its line arrives, a file
            name with a blank is quoted, an empty or missing file is refused before anything is sent, and
            the sender's own file name reaches bob; the end of input ends the run.
  direct    ann over direct TLS (tls = direct, the server's port for it): she logs in, and texts go both
            ways.

Usage: live.py --case NAME --tqhost PROGRAM --install DIR --work DIR [--scripts DIR]; live.py --list
"""
import asyncio
import os
import re
import shutil
import subprocess
import sys
from urllib.parse import unquote
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from peers import Peer, case_arguments  # noqa: E402

SKIP = 77
DOMAIN = os.environ.get('TQ_CHAT_DOMAIN', 'localhost')
FILE_METADATA = 'urn:xmpp:file:metadata:0'
OOB = 'jabber:x:oob'


class Bob(Peer):
    """A peer that keeps what it is sent: texts, and each link with the file name that came with it."""

    def __init__(self, *args):
        super().__init__(*args)
        self.texts, self.clips = [], []
        self.add_event_handler('message', self._message)

    def _message(self, m):
        url = m.xml.find(f'{{{OOB}}}x/{{{OOB}}}url')
        name = m.xml.find(f'{{{FILE_METADATA}}}file/{{{FILE_METADATA}}}name')
        if url is not None:
            self.clips.append((url.text, name.text if name is not None else None))
        else:
            self.texts.append(m['body'])


async def announce(bob):
    """Tells ann that bob is online until she has answered, and once more after: her answer may have been
    sent before she saw his."""
    ann = f'ann@{DOMAIN}'
    for _ in range(300):
        bob.send_presence(pto=ann)
        if bob.presences.get(ann) == 'available':
            return
        await asyncio.sleep(0.2)


async def until(predicate, timeout, what):
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while not predicate():
        if loop.time() > end:
            shown = tmux('capture-pane', '-p', '-t', 'ann', check=False) if what.startswith('the screen') else ''
            raise AssertionError(f'timed out: {what}' + (f'; the screen:\n{shown}' if shown else ''))
        await asyncio.sleep(0.1)


def write_private(path, text):
    Path(path).write_text(text)
    Path(path).chmod(0o600)


async def setup(args, work):
    env = os.environ
    accounts = work / 'accounts'
    accounts.mkdir(parents=True)
    passwords = {}
    for user in ('ann', 'bob'):
        passwords[user] = os.urandom(18).hex()
        write_private(accounts / f'{user}.password', passwords[user] + '\n')
        subprocess.run([str(Path(args.scripts) / 'chat-server.sh'), 'adduser', env['TQ_CHAT_DIR'], user,
                        str(accounts / f'{user}.password')], check=True)
    write_private(accounts / 'ann.account', '\n'.join([
        f'address = ann@{DOMAIN}', f'host = {env["TQ_CHAT_HOST"]}', f'port = {env["TQ_CHAT_PORT"]}',
        'password-file = ann.password', f'ca-file = {env["TQ_CHAT_CA"]}',
        f'upload-origin = https://{DOMAIN}:{env["TQ_CHAT_HTTPS_PORT"]}']) + '\n')
    bob = Bob(f'bob@{DOMAIN}', passwords['bob'], env['TQ_CHAT_CA'], asyncio.get_running_loop())
    await bob.login(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT'])
    media = work / 'media'
    media.mkdir()
    sample = Path(args.tqhost).parent / 'media' / 'sample.jpg'
    shutil.copy(sample, media / 'beach trip.jpg')
    shutil.copy(sample, media / "it's here.jpg")
    shutil.copy(sample, media / 'a "double" one.jpg')
    (media / 'empty.jpg').write_bytes(b'')
    return accounts, bob, media


async def spawn(cmd, **kw):
    """Starts ann; her lines are gathered in the list returned beside the process as they come."""
    proc = await asyncio.create_subprocess_exec(*cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    out = []

    async def read():
        while line := await proc.stdout.readline():
            out.append(line.decode('utf-8', 'replace').rstrip('\n'))
            print(f'ann| {out[-1]}', flush=True)
    return proc, out, asyncio.ensure_future(read())


def command(args, work, accounts):
    return [args.tqhost, '--install', args.install, '--folder', str(work / 'ann'), 'chat',
            '--account', str(accounts / 'ann.account')]


async def case_stream(args, work):
    accounts, bob, media = await setup(args, work)
    proc, out, reader = await spawn(command(args, work, accounts), stdin=subprocess.PIPE)

    def send(line):
        proc.stdin.write((line + '\n').encode())

    send('wait-online bob 30')
    await announce(bob)
    send('say bob early')
    # The pipe stays open: the text must leave before the input ends.
    await until(lambda: 'early' in bob.texts, 30, 'bob has the text sent while the input is still open')
    send(f'send bob "{media}/beach trip.jpg"')
    send(f"send bob {media}/it\\'s\\ here.jpg")
    send(f"send bob '{media}/a \"double\" one.jpg'")
    send(f'send bob {media}/empty.jpg')
    send(f'send bob {media}/missing.jpg')
    send('send bob "unclosed.jpg')
    await until(lambda: len(bob.clips) >= 3, 60, 'bob has the three clips')
    # bob's clip, stored by the upload service under a name of its own, carries the file's name.
    data = (media / 'beach trip.jpg').read_bytes()
    link = await bob.upload(os.environ['TQ_CHAT_UPLOAD'], 'bob-010327T141601.jpg', data, os.environ['TQ_CHAT_CA'])
    bob.send_link(f'ann@{DOMAIN}', link, 'café.jpg', len(data), media_type='image/jpeg')
    await until(lambda: any('clip from bob arrived' in l for l in out), 30, 'bob\'s clip arrived')
    await until(lambda: sum('FAILED' in l for l in out) >= 2, 30, 'the two refusals')
    proc.stdin.close()
    code = await asyncio.wait_for(proc.wait(), 60)
    await reader
    names = sorted(n for _, n in bob.clips)
    assert names == ['a "double" one.jpg', 'beach trip.jpg', "it's here.jpg"], f'bob has the files\' own names: {names}'
    assert all(u.rsplit('/', 1)[-1].startswith('ann-') for u, _ in bob.clips), f'links name the copies: {bob.clips}'
    assert any('empty.jpg" is empty (0 bytes); nothing was sent' in l for l in out), 'the empty file is refused'
    assert any('there is no file' in l and 'missing.jpg' in l for l in out), 'the missing file is refused'
    assert any('quote (") is left open' in l for l in out), 'the open quote is answered'
    assert len(bob.clips) == 3, f'nothing else was sent: {bob.clips}'
    assert any('clip to bob sent: beach trip.jpg as ann-' in l for l in out), 'ann sees both names'
    assert any('clip from bob arrived: café.jpg as bob-010327T141601.jpg' in l for l in out), 'both names shown'
    transcript = (work / 'ann' / 'transcripts' / 'bob.html').read_text()
    assert 'café.jpg' in transcript and 'bob-010327T141601.jpg' in transcript, f'both kept: {transcript}'
    progress = [l for l in out if re.search(r'to bob beach trip\.jpg  [\d.]+ k?B of [\d.]+ k?B +\d+%  [\d.]+ [kMG]?B/s', l)]
    assert progress, 'a plain progress line gives bytes done and total and the rate'
    assert code == 1, f'a run with refused commands ends with 1, not {code}'
    bob.disconnect()


def tmux(*words, check=True):
    return subprocess.run(['tmux', '-L', SOCKET, *words], check=check, capture_output=True, text=True).stdout


SOCKET = f'tq-live-{os.getpid()}'


async def screen_shows(text, timeout=30):
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while loop.time() < end:
        shown = tmux('capture-pane', '-p', '-t', 'ann')
        if text in shown:
            return shown
        await asyncio.sleep(0.1)
    raise AssertionError(f'the screen never showed {text!r}:\n{tmux("capture-pane", "-p", "-t", "ann")}')


def last_line():
    lines = [l for l in tmux('capture-pane', '-p', '-t', 'ann').splitlines() if l.strip()]
    return lines[-1] if lines else ''


async def case_terminal(args, work):
    if shutil.which('tmux') is None:
        raise Skip('tmux is missing (scripts/install-deps.sh chat installs it)')
    accounts, bob, media = await setup(args, work)
    shell = ' '.join(f"'{w}'" for w in command(args, work, accounts)) + "; echo \"exit $?\"; sleep 60"
    tmux('new-session', '-d', '-s', 'ann', '-x', '160', '-y', '50', shell)
    try:
        await screen_shows('ann>')
        tmux('send-keys', '-t', 'ann', 'wait-online bob 30', 'Enter')
        await announce(bob)
        await screen_shows('bob is online')
        # A line half typed when bob's text comes: the text shows above it, and the line stays.
        tmux('send-keys', '-t', 'ann', '-l', 'say bob hel')
        await until(lambda: last_line().endswith('ann> say bob hel'), 10, f'the screen: the half-typed line shows')
        bob.say(f'ann@{DOMAIN}', 'hi from bob')
        await screen_shows('text from bob: "hi from bob"')
        assert last_line().endswith('ann> say bob hel'), f'the line being typed is kept: {last_line()!r}'
        tmux('send-keys', '-t', 'ann', '-l', 'lo there')
        tmux('send-keys', '-t', 'ann', 'Enter')
        await until(lambda: 'hello there' in bob.texts, 20, 'bob has the line typed in two parts')
        tmux('send-keys', '-t', 'ann', '/help', 'Enter')
        await screen_shows('sends the movie or picture FILE to PEER')
        # The history gives the last line back.
        tmux('send-keys', '-t', 'ann', 'Up')
        await until(lambda: last_line().endswith('ann> /help'), 10, 'the screen: the history gives /help back')
        tmux('send-keys', '-t', 'ann', 'C-u')
        tmux('send-keys', '-t', 'ann', '-l', f'send bob "{media}/beach trip.jpg"')
        tmux('send-keys', '-t', 'ann', 'Enter')
        await until(lambda: len(bob.clips) == 1, 60, 'bob has the clip sent live')
        assert bob.clips[0][1] == 'beach trip.jpg', f'the file\'s own name goes with it: {bob.clips}'
        tmux('send-keys', '-t', 'ann', 'nonsense', 'Enter')
        await screen_shows('unknown command "nonsense"')
        tmux('send-keys', '-t', 'ann', 'quit', 'Enter')
        shown = await screen_shows('exit 0', 60)
        assert 'chat: 0 transfers still registered' in shown, shown
    finally:
        tmux('kill-server', check=False)
        bob.disconnect()


async def case_errors(args, work):
    """Each way a login or a connection fails: its own line and its own exit status (tqhost(1))."""
    import socket
    from peers import make_ca
    accounts, bob, media = await setup(args, work)
    env = os.environ
    account = (accounts / 'ann.account').read_text()
    (accounts / 'wrong.password').write_text('not the password\n')
    (accounts / 'wrong.password').chmod(0o600)
    with socket.socket() as s:  # a port on loopback that nothing listens on
        s.bind(('127.0.0.1', 0))
        free = s.getsockname()[1]
    other_ca, _, _ = make_ca(work / 'other-ca')
    port, direct = f'port = {env["TQ_CHAT_PORT"]}', f'port = {env["TQ_CHAT_DIRECT_TLS_PORT"]}'
    # Each kind of TLS at the other kind's port, and direct TLS checked against the CA as STARTTLS is.
    direct_account = account.replace(port, direct) + 'tls = direct\n'
    variants = {
        'password': (account.replace('password-file = ann.password', 'password-file = wrong.password'), 5,
                     'chat: not logged in: the server refused the password for ann@localhost'),
        'refused': (account.replace(f'port = {env["TQ_CHAT_PORT"]}', f'port = {free}'), 3,
                    f'chat: not logged in: cannot connect to {env["TQ_CHAT_HOST"]}:{free}: connection refused'),
        'certificate': (account.replace(f'ca-file = {env["TQ_CHAT_CA"]}', f'ca-file = {other_ca}'), 4,
                        'chat: not logged in: the server\'s certificate is refused'),
        'direct-at-starttls': (account + 'tls = direct\n', 3,
                               f'chat: not logged in: cannot connect to {env["TQ_CHAT_HOST"]}:{env["TQ_CHAT_PORT"]}: '
                               'the TLS handshake failed (wrong version number): is it a port for STARTTLS '
                               '(tls = starttls) rather than direct TLS?'),
        'starttls-at-direct': (account.replace(port, direct), 7,
                               re.compile(r'chat: not logged in: the server closed the connection before it said a '
                                          r'word( \(connection reset by peer\))?: is it a port for direct TLS '
                                          r'\(tls = direct\)\?')),
        'direct-certificate': (direct_account.replace(f'ca-file = {env["TQ_CHAT_CA"]}', f'ca-file = {other_ca}'), 4,
                               'chat: not logged in: the server\'s certificate is refused'),
    }
    (accounts / 'quit.steps').write_text('quit\n')
    for label, (text, status, line) in variants.items():
        write_private(accounts / f'{label}.account', text)
        cmd = command(args, work / label, accounts)
        cmd[cmd.index('--account') + 1] = str(accounts / f'{label}.account')
        run = subprocess.run(cmd + ['--script', str(accounts / 'quit.steps')], capture_output=True, text=True, timeout=60)
        print(run.stdout + run.stderr)
        lines = [l for l in run.stdout.splitlines() if l.startswith('chat: not logged in') or 'login' in l]
        assert run.returncode == status, f'{label}: exit {status}, not {run.returncode}'
        said = len(lines) == 1 and line.fullmatch(lines[0]) if isinstance(line, re.Pattern) else lines == [line]
        assert said, f'{label}: one line that says which: {lines}'
        assert 'tqhost: xmpp' not in run.stderr, f'{label}: nothing more on standard error: {run.stderr}'
    # The server ends ann's stream when the same resource logs in again (conflict).
    (accounts / 'wait.steps').write_text('sleep 60\n')
    proc, out, reader = await spawn(command(args, work / 'conflict', accounts) + ['--script', str(accounts / 'wait.steps')])
    await until(lambda: any('logged in as' in l for l in out), 30, 'ann logged in')
    password = (accounts / 'ann.password').read_text().split()[0]
    again = Peer(f'ann@{DOMAIN}/tqhost', password, env['TQ_CHAT_CA'], asyncio.get_running_loop())
    await again.login(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT'])
    code = await asyncio.wait_for(proc.wait(), 30)
    await reader
    assert code == 6, f'conflict: exit 6, not {code}'
    assert any(l.startswith('chat: the connection was lost: the server ended the stream: conflict') for l in out), out
    again.disconnect()
    bob.disconnect()


async def case_direct(args, work):
    accounts, bob, media = await setup(args, work)
    env = os.environ
    text = (accounts / 'ann.account').read_text().replace(f'port = {env["TQ_CHAT_PORT"]}',
                                                          f'port = {env["TQ_CHAT_DIRECT_TLS_PORT"]}')
    write_private(accounts / 'ann.account', text + 'tls = direct\n')
    (accounts / 'direct.steps').write_text('wait-online bob 30\nsay bob over direct TLS\nwait-text bob 30 back\nquit\n')
    proc, out, reader = await spawn(command(args, work, accounts) + ['--script', str(accounts / 'direct.steps')])
    await announce(bob)
    await until(lambda: 'over direct TLS' in bob.texts, 30, 'bob has the text sent over direct TLS')
    bob.say(f'ann@{DOMAIN}', 'back')
    code = await asyncio.wait_for(proc.wait(), 60)
    await reader
    assert code == 0, f'ann ends with 0, not {code}'
    said = f'chat: ann@{DOMAIN} connects to {env["TQ_CHAT_HOST"]} port {env["TQ_CHAT_DIRECT_TLS_PORT"]} (direct TLS, '
    assert any(l.startswith(said) for l in out), f'the login line says direct TLS: {out}'
    assert any('text from bob: "back"' in l for l in out), 'ann has bob\'s answer'
    bob.disconnect()


async def case_signals(args, work):
    """SIGINT and SIGTERM while a download hangs: the download ends, its partial file goes, nothing stays
    registered, the stream is closed (bob sees ann go), and the status is 128 and the signal."""
    import signal
    from peers import Downloads, make_ca
    accounts, bob, media = await setup(args, work)
    env = os.environ
    ca, cert, key = make_ca(work / 'ca')
    bundle = accounts / 'ca-bundle.pem'
    bundle.write_text(Path(env['TQ_CHAT_CA']).read_text() + ca.read_text())
    downloads = await Downloads(cert, key, env['TQ_CHAT_CA']).start()
    downloads.rows['h'] = dict(how='stall', body=b'\1' * (1 << 20))
    text = (accounts / 'ann.account').read_text()
    text = text.replace(f'ca-file = {env["TQ_CHAT_CA"]}', f'ca-file = {bundle}')
    text = re.sub(r'upload-origin = .*', f'upload-origin = https://localhost:{downloads.port}', text)
    write_private(accounts / 'ann.account', text + 'stall-timeout = 60\n')
    (accounts / 'wait.steps').write_text('wait-online bob 30\nsleep 120\n')
    ann = f'ann@{DOMAIN}'
    for number in (signal.SIGINT, signal.SIGTERM):
        folder = work / f'ann-{number}'
        cmd = command(args, work, accounts)
        cmd[cmd.index('--folder') + 1] = str(folder)
        proc, out, reader = await spawn(cmd + ['--script', str(accounts / 'wait.steps')])
        await announce(bob)
        await until(lambda: any('bob is online' in l for l in out), 30, 'ann sees bob')
        bob.send_link(ann, downloads.url('h', f'hangs{number}.mov'), f'hangs{number}.mov', 1 << 20)
        parts = lambda: [p for p in folder.rglob('.tqhost-*')]
        await until(lambda: parts(), 30, 'the download began into a partial file')
        proc.send_signal(number)
        code = await asyncio.wait_for(proc.wait(), 30)
        await reader
        assert code == 128 + number, f'signal {number}: exit {128 + number}, not {code}'
        assert not parts(), f'signal {number}: no partial file is left: {parts()}'
        assert any(l == 'chat: 0 transfers still registered' for l in out), 'no transfer stays registered'
        assert any(re.search(r'refused from bob \[ended\]', l) for l in out), 'the download was ended'
        await until(lambda: bob.presences.get(ann) == 'unavailable', 10, 'bob sees ann go: the stream closed')
    await downloads.stop()
    bob.disconnect()


async def case_own(args, work):
    """Without --folder the client is the user's own: the archive that save names is in the user's
    documents and is there after the run, the transcript is kept in tqhost's own data folder and goes on
    in the next run, and no temporary folder is made; --temporary asks for one, gone at the end."""
    accounts, bob, media = await setup(args, work)
    home, tmp = work / 'home', work / 'tmp'
    home.mkdir()
    tmp.mkdir()
    env = {k: v for k, v in os.environ.items() if not k.startswith('XDG_')}
    env.update(HOME=str(home), TMPDIR=str(tmp))
    # An install of the test's own: the library keeps its module tree's folders beside itself.
    install = work / 'install'
    shutil.copytree(args.install, install)
    cmd = command(args, work, accounts)
    del cmd[cmd.index('--folder'):cmd.index('--folder') + 2]
    cmd[cmd.index('--install') + 1] = str(install)
    runs = []
    for n, extra in enumerate(([], [], ['--temporary'])):
        (accounts / 'own.steps').write_text(f'wait-online bob 30\nsay bob run {n}\nsave bob\nquit\n')
        task = asyncio.ensure_future(announce(bob))
        run = await asyncio.create_subprocess_exec(*cmd, *extra, '--script', str(accounts / 'own.steps'), env=env,
                                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = (await run.communicate())[0].decode()
        task.cancel()
        print(out)
        assert run.returncode == 0, f'run {n} ends with 0, not {run.returncode}'
        runs.append(out)
    archive = Path(unquote(re.search(r'^chat: archive: file://(\S+)$', runs[0], re.M).group(1)))
    assert archive.is_file() and str(archive).startswith(str(home / 'Documents')), f'the archive stays: {archive}'
    transcript = home / '.local/share/tqhost/transcripts/ann%40localhost/bob.html'
    kept = transcript.read_text()
    assert 'run 0' in kept and 'run 1' in kept and 'run 2' not in kept, f'the conversation goes on: {kept}'
    assert not list(tmp.iterdir()), f'only --temporary used the temporary folder, and it is gone: {list(tmp.iterdir())}'
    temporary = Path(unquote(re.search(r'^chat: archive: file://(\S+)$', runs[2], re.M).group(1)))
    assert str(temporary).startswith(str(tmp)) and not temporary.exists(), f'--temporary: {temporary}'
    bob.disconnect()


async def case_offline(args, work):
    """What goes to a peer who is away waits on the server, and the client says so when it sends; what
    came while ann was away arrives when she logs in, in order, marked as such in the transcript."""
    accounts, bob, media = await setup(args, work)
    env = os.environ
    password = bob.password
    bob.disconnect()
    await asyncio.wait_for(bob.lost.wait(), 10)

    async def ann(steps, folder):
        (accounts / 'offline.steps').write_text(steps)
        cmd = command(args, work, accounts)
        cmd[cmd.index('--folder') + 1] = str(work / folder)
        run = await asyncio.create_subprocess_exec(*cmd, '--script', str(accounts / 'offline.steps'),
                                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = (await run.communicate())[0].decode()
        print(out)
        assert run.returncode == 0, f'ann ends with 0, not {run.returncode}'
        return out

    out = await ann(f'say bob while you were out\nsend bob "{media}/beach trip.jpg"\nquit\n', 'ann1')
    said = [l for l in out.splitlines() if 'bob has not been seen online: the server keeps it until bob logs in' in l]
    assert len(said) == 2, f'ann is told twice that bob is away: {said}'
    back = Bob(f'bob@{DOMAIN}', password, env['TQ_CHAT_CA'], asyncio.get_running_loop())
    await back.login(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT'])
    await until(lambda: back.texts == ['while you were out'] and len(back.clips) == 1, 20,
                'bob has the text and the clip sent while he was away')
    assert back.clips[0][1] == 'beach trip.jpg', back.clips
    # Now ann is away: bob's texts and a clip wait for her.
    for text in ('first', 'second', 'third'):
        back.say(f'ann@{DOMAIN}', text)
    data = (media / 'beach trip.jpg').read_bytes()
    link = await back.upload(env['TQ_CHAT_UPLOAD'], 'bob-away.jpg', data, env['TQ_CHAT_CA'])
    back.send_link(f'ann@{DOMAIN}', link, 'away.jpg', len(data), media_type='image/jpeg')
    await asyncio.sleep(1)
    back.disconnect()
    out = await ann('wait-text bob 30 third\nwait-clip bob 30\nquit\n', 'ann2')
    texts = re.findall(r'text from bob, sent while away at [^:]+:\d\d:[^:]*: "(\w+)"', out)
    assert texts == ['first', 'second', 'third'], f'the texts kept for ann came in order, marked: {texts}'
    assert re.search(r'clip from bob arrived: away\.jpg as bob-away\.jpg', out), 'the clip kept for ann arrived'
    transcript = (work / 'ann2' / 'transcripts' / 'bob.html').read_text()
    where = [transcript.find(t) for t in ('first', 'second', 'third', 'away.jpg')]
    assert -1 not in where and where == sorted(where), f'the transcript keeps them in order: {transcript}'
    assert 'sent while away at' in transcript, transcript


class Skip(Exception):
    pass


CASES = {'stream': case_stream, 'terminal': case_terminal, 'errors': case_errors, 'direct': case_direct, 'signals': case_signals, 'own': case_own, 'offline': case_offline}


def main():
    args = case_arguments()
    if args.list:
        print('\n'.join(CASES))
        return 0
    work = Path(args.work).resolve()
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    try:
        asyncio.run(asyncio.wait_for(CASES[args.case](args, work), 200))
    except Skip as e:
        print(f'SKIPPED: {e}')
        return SKIP
    except (Exception, asyncio.TimeoutError) as e:
        print(f'FAILED: {args.case}: {e!r}')
        return 1
    print(f'{args.case}: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
