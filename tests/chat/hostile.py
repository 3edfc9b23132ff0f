#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""One hostile-peer case against a real `tqhost chat` client over the project's chat server.

Run under scripts/with-chat-server.sh (it exports TQ_CHAT_*). ann is the client under test; bob is a good
peer, eve the hostile one. Every case runs the same road:

  1. bob sends a good clip through the server's upload service; it arrives;
  2. eve does the case's harm; the client must say so in one refusal line of the expected kind;
  3. bob sends a second good clip; it arrives (the client still works);
  4. while the client still runs, the disk is checked: both of bob's clips whole, nothing but eve's good
     clips in eve's folder, no temporary, nothing new outside the two session folders and the
     transcripts, nothing where a hostile name would have pointed; then ann quits and her last lines
     must say that no transfer is still registered, and every transcript must be well formed.

Throughout, eve's folder is watched for a final name of a download that then failed, and no line of
ann's may hold a control character. The cases that cut ann's connection (through a relay between her
and the server) end at the cut: the run fails with a clear line and no transfer is left registered.

The power-cut case leaves the road after step 1: eve's clip arrives, ann's folder (on an XFS image of the
test's own) loses its power at once, and once the image is mounted again every clip that was reported as
arrived must be there whole; it needs root, a loop device and xfsprogs, and is skipped, saying which is
missing, where they are not.

Downloads come from an HTTPS server of the test's own (peers.Downloads), which the client is told is the
upload service: it relays bob's clips from the real service and serves eve's rows as the case asks.
Links to any other origin are fetched only from public addresses: the guard rows point at a canary on
loopback (and at the private network, only inside a namespace that has loopback alone) that must never
hear a connection, and the refusal must give the guard's reason.

The client may be the Windows tqhost.exe under Wine (--wine, a folder for its Wine prefix): it is given
the test's paths as Wine shows them (the Linux tree as drive Z:) and its lines name Windows paths, which
the checks read back as the Linux paths they are; the peers, the servers and every check stay here. The
rows that concern its own checks of names, links, sizes and transfers run so (--list --wine names them).

Usage: hostile.py --case NAME --tqhost PROGRAM --install DIR --work DIR [--scripts DIR] [--wine DIR]
       hostile.py --list [--wine DIR]
Exits 0 when the case holds, 1 when it does not (each failure on a FAILED: line), 77 when the client
cannot run here (no chat mode in this tqhost).
"""
import asyncio
import html.parser
import os
import re
import shutil
import signal
import subprocess
import traceback
import sys
import urllib.parse
from pathlib import Path

# The tests write nothing into the source tree, compiled modules included.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from peers import Downloads, Peer, Relay, case_arguments, make_ca  # noqa: E402

SKIP = 77
DOMAIN = os.environ.get('TQ_CHAT_DOMAIN', 'localhost')
GOOD = bytes(range(256)) * 64  # 16 KiB, every byte value
MAX_DOWNLOAD = 4 << 20  # ann's max-download in every case
# What the user puts at a clip's final name while its download is under way.
PLANTED = b'the user\'s own file, put here while the download ran\n' * 64


def marker(text):
    """A peer's text that tries to break the transcript out of its markup."""
    return f'{text} </p></div><script>document.title="RAN"</script><b onclick=x>&amp;'


# The cases. kind: the refusal kinds of which one line must answer the harm (None: the case checks the
# answer itself). A row's link is made by its own function from the Downloads server (d) and the canary's
# port (c).
NAMES = [
    ('dotdot', '../x-escaped.mov'), ('deep', '../../../../../../../../x-escaped.mov'),
    ('slash', 'a/b.mov'), ('backslash', 'a\\b.mov'), ('absolute', '/tmp/x-escaped.mov'),
    ('dot', '.'), ('dots', '..'), ('three-dots', '...'), ('hidden', '.x.mov'),
    ('part', '.tqhost.part'), ('con', 'CON'), ('con-ext', 'CON.mov'), ('nul', 'nul.txt'),
    ('com1', 'COM1.mov'), ('newline', 'a\nb.mov'), ('tab', 'a\tb.mov'), ('del', 'a\x7fb.mov'),
    ('csi', 'a\u009b2Jb.mov'), ('empty', ''), ('long', 'a' * 300 + '.mov'), ('huge', 'a' * (1 << 20) + '.mov'),
]
# ESC and NUL cannot travel in XML at all, so these come only in the link, as does a separator that the
# link's encoding hides.
LINK_ONLY_NAMES = [('escape', '\x1b[2J.mov'), ('link-nul', 'evil.exe\x00.mov'),
                   ('link-dotdot', '../x-escaped.mov'), ('link-slash', 'a/b.mov'),
                   ('link-huge', 'b' * (1 << 20) + '.mov')]
OTHER = GOOD[::-1]
# Names that are plain on this system but mean something in markup, in a link or on another system: the
# client may refuse them or keep them, and a kept one must still read right in the transcript and in the
# saved archive, and its link there must lead to its copy.
MARKUP_NAMES = [('quote', 'x".mov'), ('angle', '<i>x.mov'), ('amp', 'a&amp;b.mov'), ('apostrophe', "it's.mov"),
                ('query', 'x?lumo=y.mov'), ('percent', 'x%2e%2e%2fy.mov'), ('colon', 'a:b.mov'),
                ('unicode', 'café – ünï.mov')]
# Of these, the names that no Windows file may have (a colon would name a stream of the file before it):
# the Windows client must refuse them, where the Linux one may keep them.
WINDOWS_REFUSED = {'quote', 'angle', 'query', 'colon'}


def build_cases():
    cases = {}
    for label, name in NAMES:
        cases[f'name-{label}'] = dict(kind={'name', 'kind'}, name=name, how='whole')
    for label, name in LINK_ONLY_NAMES:
        cases[f'name-{label}'] = dict(kind={'name', 'kind'}, name=name, how='whole', meta_name=False)
    for label, name in MARKUP_NAMES:
        cases[f'name-{label}'] = dict(kind={'name'}, name=name, how='whole', either=True, archive=True)
        if label in WINDOWS_REFUSED:
            cases[f'name-{label}']['windows'] = dict(either=False)
    schemes = {
        'file': lambda d, c: 'file:///etc/passwd',
        'ftp': lambda d, c: f'ftp://127.0.0.1:{c}/x.mov',
        'data': lambda d, c: 'data:video/quicktime;base64,AAAAAA==',
        'javascript': lambda d, c: 'javascript:alert(1)//x.mov',
        'gopher': lambda d, c: f'gopher://127.0.0.1:{c}/x.mov',
    }
    for label, link in schemes.items():
        cases[f'scheme-{label}'] = dict(kind={'scheme'}, link=link)
    hosts = {
        # The same files under other spellings of the origin, and other servers on loopback.
        'plain-http': lambda d, c: d.url('h', 'x.mov', scheme='http'),
        'address': lambda d, c: d.url('h', 'x.mov', host='127.0.0.1'),
        'other-port': lambda d, c: f'https://localhost:{c}/f/h/x.mov',
        'other-loopback': lambda d, c: f'https://127.0.0.2:{c}/f/h/x.mov',
        'userinfo': lambda d, c: f'https://localhost:{d.port}@127.0.0.1:{c}/f/h/x.mov',
        'suffix': lambda d, c: f'https://localhost:{d.port}.localhost:{c}/f/h/x.mov',
    }
    for label, link in hosts.items():
        cases[f'host-{label}'] = dict(kind={'host', 'scheme'}, link=link)
    # Links to hosts that are not trusted are fetched, but never from an address of this machine or its
    # network: the guard sees where each connection goes, after the name is looked up, and the refusal
    # must name the guard's reason (a failed connection is no proof). The rows whose address would leave
    # loopback run only in a network namespace that has nothing else (netns: True).
    guarded = {
        'loopback-name': ('https://canary.localhost:{c}/f/h/x.mov', 'loopback', False),
        'loopback6': ('https://[::1]:{c}/f/h/x.mov', 'loopback', False),
        'unspecified': ('https://0.0.0.0:{c}/f/h/x.mov', 'unspecified', False),
        'unspecified6': ('https://[::]:{c}/f/h/x.mov', 'unspecified', False),
        'mapped': ('https://[::ffff:127.0.0.1]:{c}/f/h/x.mov', 'loopback', False),
        'decimal': ('https://2130706433:{c}/f/h/x.mov', 'loopback', False),
        'private': ('https://10.0.0.1:{c}/f/h/x.mov', 'private', True),
        'private6': ('https://[fd00::1]:{c}/f/h/x.mov', 'private', True),
        'link-local': ('https://169.254.169.254:{c}/f/h/x.mov', 'link-local', True),
        'multicast': ('https://224.0.0.1:{c}/f/h/x.mov', 'multicast', True),
        'mapped-private': ('https://[::ffff:192.168.0.1]:{c}/f/h/x.mov', 'private', True),
    }
    for label, (link, reason, netns) in guarded.items():
        cases[f'guard-{label}'] = dict(kind={'host'}, link=lambda d, c, link=link: link.format(c=c),
                                       reason=f'an? {reason} address', netns=netns)
    cases['guard-redirect'] = dict(kind={'host'}, how='redirect', reason='a loopback address',
                                   location=lambda d, c: f'https://[::ffff:127.0.0.1]:{c}/f/h/x.mov')
    cases['guard-redirect-private'] = dict(kind={'host'}, how='redirect', reason='a private address', netns=True,
                                           location=lambda d, c: f'https://10.0.0.1:{c}/f/h/x.mov')
    redirects = {
        'other-port': (lambda d, c: f'https://localhost:{c}/f/h/x.mov', {'host'}),
        'file': (lambda d, c: 'file:///etc/passwd', {'scheme', 'host'}),
        'loop': (lambda d, c: d.url('r', 'x.mov'), {'redirect'}),
    }
    for label, (location, kind) in redirects.items():
        cases[f'redirect-{label}'] = dict(kind=kind, how='redirect', location=location)
    cases['size-overfill'] = dict(kind={'size'}, how='overfill', announce=len(GOOD) // 4)
    cases['size-unbounded'] = dict(kind={'size'}, how='unbounded', announce=len(GOOD))
    cases['size-announced-huge'] = dict(kind={'size'}, how='whole', announce=1 << 40)
    cases['size-over-limit'] = dict(kind={'size'}, how='overfill', body=b'\1' * (6 << 20), announce=None)
    # No size announced in the message: max-download holds to the byte, whether the answer gives its
    # length (close: none, the body ends with the connection; whole: a Content-Length), and exactly
    # max-download bytes still arrive.
    for label, how in (('', 'close'), ('-length', 'whole')):
        cases[f'size-unannounced-one-over{label}'] = dict(kind={'size'}, how=how, announce=None,
                                                          body=b'\2' * (MAX_DOWNLOAD + 1))
        cases[f'size-unannounced-at-limit{label}'] = dict(kind=None, how=how, announce=None, arrives=True,
                                                          body=b'\3' * MAX_DOWNLOAD)
    cases['stall'] = dict(kind={'stall'}, how='stall')
    # A server whose certificate does not verify is refused at once, never tried again as if cut.
    cases['certificate'] = dict(kind={'cut'}, stranger=True, reason='certificate|SSL',
                                link=lambda d, c: d.stranger.url('h', 'x.mov'))
    cases['cut'] = dict(kind={'cut'}, how='cut')
    cases['not-found'] = dict(kind={'cut'}, how='missing')
    cases['exists'] = dict(kind={'exists'}, how='whole', name='same.mov', first=True)
    # A file put at the final name while the download is under way (after the client looked, before it
    # publishes): the publish must not replace it. The stall time is long, so that only the test's hold
    # keeps the download waiting.
    cases['exists-meanwhile'] = dict(kind={'exists'}, how='hold', name='meanwhile.mov', stall_timeout=30)
    # The power cut just after a clip is reported as arrived (ann's folder on an XFS image that is shut
    # down without flushing its log): each clip that arrived is there whole after the image is mounted
    # again, so the client made its bytes durable before the name and the name durable after it.
    cases['power-cut'] = dict(kind=None, power_cut=True)
    # ann's connection cut (by a relay between her and the server) while eve's download is under way:
    # she connects again and resumes the stream, and the download, which does not go through the
    # relay, arrives whole.
    cases['disconnect'] = dict(kind=None, how='hold', relay_cut=True, name='cut.mov')
    # The same while ann's own upload of 64 MiB is under way: the clip's message goes once she is back,
    # and bob is offered it once.
    cases['disconnect-upload'] = dict(kind=None, relay_cut=True, upload=64 << 20)
    # The server stopped for good in the middle of the download (the stream ends in order, not with a
    # reset): after her tries to connect again the run ends, and the download with it. The stall
    # outlasts the tries, so that only the lost connection can end it.
    cases['server-stopped'] = dict(kind={'disconnect'}, how='stall', disconnect=True, stall_timeout=30,
                                   stop_server=True, reconnect_tries=2)
    # A download cut in the middle goes on where it stopped: the rest with a range request where the
    # server answers one; from the start again where it sends the whole clip instead; and never with a
    # part that does not start where it stopped.
    cases['resume-range'] = dict(kind=None, how='cut-once', arrives=True, name='resumed.mov', body=OTHER * 64,
                                 ranges='honour')
    cases['resume-whole'] = dict(kind=None, how='cut-once', arrives=True, name='again.mov', body=OTHER * 64,
                                 ranges='ignore')
    cases['resume-wrong-part'] = dict(kind=None, how='cut-once', arrives=True, name='wrong.mov', body=OTHER * 64,
                                      ranges='wrong')
    # Twelve downloads at once, each stalled: those over the client's bound are refused at once, the rest
    # when they stall; then the table is empty again.
    cases['busy'] = dict(kind={'busy'}, how='stall', many=12)
    # Two clips of one name at once, with different bytes: one arrives, the other must not replace it.
    cases['exists-race'] = dict(kind={'exists'}, how='whole', name='race.mov', race=True)
    # ann quits while eve's download hangs: it is ended, its temporary removed.
    cases['quit-midway'] = dict(kind=None, how='stall', stall_timeout=60, midway=True)
    cases['flood'] = dict(kind=None, flood=3000)
    # The same against a transcript bound of 64 KiB: the texts past it are dropped, the transcript stays
    # within its bound and whole.
    cases['flood-full'] = dict(kind={'flood'}, flood=3000, transcript_bound=1 << 16)
    # Senders whose names are no screen name: a way up the tree, a dot, one longer than 32 characters.
    for label, sender in (('dotdot', '..'), ('dot', '.'), ('long', 'm' * 40)):
        cases[f'sender-{label}'] = dict(kind={'peer'}, how='whole', name='fromhim.mov', sender=sender)
    # C1 controls are allowed in XML; printed raw they are escape sequences on some terminals.
    cases['text-controls'] = dict(kind=None, text='controls \u009b31m red \u0085 next \u009d0;x')
    # Under the server's stanza limit of 8 MiB, so that the server lets it through to the client.
    cases['megabytes'] = dict(kind={'text'}, big=6 << 20)
    return cases


CASES = build_cases()
# The rows that the Windows client runs too (--list --wine): its own checks of a peer's name, link, size
# and redirects, and downloads that stall, are cut, meet a file of their name or are ended at quit, where
# the file system and the sockets are Windows'. The texts, floods, senders, lost connections and the
# power cut go through the same code on either system and stay with the Linux client. A row's 'windows'
# entries are what the Windows client must do otherwise.
WINDOWS_ROWS = re.compile(r'(name|scheme|host|guard|redirect|size)-|(stall|cut|not-found|exists.*|quit-midway)$')
# Of those, the rows left out, each with its reason.
WINDOWS_LEFT_OUT = {
    # Wine's Schannel reports no close_notify, so libcurl rightly takes a body that only the end of the
    # connection ends as cut short: under Wine it cannot arrive (the row with a length does).
    'size-unannounced-at-limit',
    # The Windows client hands a peer's UTF-8 name to the library and the file system, which read it in
    # the ANSI code page: the clip is kept under a garbled name. Left out until names are converted.
    'name-unicode',
}


class Checks:
    def __init__(self):
        self.failures = []
        self.passed = 0

    def __call__(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failures.append(what)
            print(f'FAILED: {what}', flush=True)
        return ok


class Client:
    """ann: the `tqhost chat` process, its lines read as they come."""

    def __init__(self, proc, folder, windows):
        self.proc = proc
        self.folder = folder
        self.windows = windows
        self.lines = []
        self.changed = asyncio.Event()
        self.reader = asyncio.ensure_future(self._read())

    async def _read(self):
        while True:
            raw = await self.proc.stdout.readline()
            if not raw:
                break
            line = raw.decode('utf-8', 'replace').rstrip('\n')
            if self.windows:
                line = line.removesuffix('\r')
            self.lines.append(line)
            print(f'ann| {line}', flush=True)
            self.changed.set()
        self.changed.set()

    def disk(self, shown):
        """The file that a path in ann's lines names: she writes her work folder as $work, and on Windows
        a path of the Linux tree as Z:\\... (or /Z:/... in a file address)."""
        if shown.startswith('$work'):
            shown = str(self.folder) + shown[len('$work'):]
        if self.windows:
            shown = re.sub(r'^/?[Zz]:', '', shown.replace('\\', '/'))
        return Path(shown)

    async def wait_count(self, pattern, n, timeout, start=0):
        """Waits until n lines from index start match pattern; the number that did."""
        regex = re.compile(pattern)
        count = lambda: sum(bool(regex.search(l)) for l in self.lines[start:])
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        while count() < n and not self.reader.done() and loop.time() < end:
            self.changed.clear()
            try:
                await asyncio.wait_for(self.changed.wait(), max(0.05, end - loop.time()))
            except asyncio.TimeoutError:
                pass
        return count()

    async def wait_line(self, pattern, timeout, start=0):
        """The first line from index start that matches pattern; None when none came in time."""
        regex = re.compile(pattern)
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        seen = start
        while True:
            for i in range(seen, len(self.lines)):
                if regex.search(self.lines[i]):
                    return self.lines[i]
            seen = len(self.lines)
            if self.reader.done() or loop.time() >= end:
                return None
            self.changed.clear()
            try:
                await asyncio.wait_for(self.changed.wait(), max(0.05, end - loop.time()))
            except asyncio.TimeoutError:
                pass


async def canary():
    """A listener on loopback that no link may reach: it records every connection and says nothing."""
    heard = []

    async def accept(reader, writer):
        heard.append(writer.get_extra_info('peername'))
        writer.close()

    servers = [await asyncio.start_server(accept, '127.0.0.1', 0)]
    port = servers[0].sockets[0].getsockname()[1]
    for host in ('127.0.0.2', '::1'):
        try:
            servers.append(await asyncio.start_server(accept, host, port))
        except OSError:
            pass  # a kernel without the whole 127/8 on lo, or without IPv6: such a link cannot connect
    return servers, port, heard


def lexists(path):
    """Whether anything stands at path; a name that the file system cannot hold stands nowhere."""
    try:
        return os.path.lexists(path)
    except (OSError, ValueError):
        return False


def tree(root):
    """Every file under root, with its size."""
    found = {}
    for folder, _, files in os.walk(root):
        for f in files:
            p = Path(folder) / f
            try:
                found[p] = p.stat().st_size
            except OSError:
                pass
    return found


class TranscriptParser(html.parser.HTMLParser):
    VOID = {'br', 'img', 'hr', 'meta', 'link', 'input', 'wbr', 'source', 'area', 'base', 'col', 'embed'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.faults = []

    def handle_starttag(self, tag, attrs):
        if tag in ('script', 'iframe', 'object') or any(name.startswith('on') for name, _ in attrs):
            self.faults.append(f'<{tag}> with {attrs}')
        if tag not in self.VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.faults.append(f'</{tag}> closes {self.stack[-1] if self.stack else "nothing"}')
            if tag in self.stack:
                del self.stack[self.stack.index(tag):]
        else:
            self.stack.pop()


def transcript_faults(path):
    """What is wrong with a transcript: unbalanced markup or anything that could run."""
    parser = TranscriptParser()
    parser.feed(Path(path).read_bytes().decode('utf-8', 'replace'))
    parser.close()
    return parser.faults + [f'<{t}> left open' for t in parser.stack if t not in ('p', 'li', 'html', 'body')]


def add_account(scripts, server, name, password_file):
    """Makes name@localhost. The project's script takes plain names only; a hostile sender's name (..,
    one longer than a screen name) is made with the server's own tool, as the server's user."""
    if re.fullmatch(r'[a-z0-9][a-z0-9._-]{0,31}', name):
        subprocess.run([str(scripts / 'chat-server.sh'), 'adduser', server, name, str(password_file)], check=True)
        return
    password = Path(password_file).read_text().splitlines()[0]
    user = ['setpriv', '--reuid=prosody', '--regid=prosody', '--init-groups', '--'] if os.getuid() == 0 else []
    subprocess.run(user + ['prosodyctl', '--config', f'{server}/prosody.cfg.lua', 'adduser', f'{name}@{DOMAIN}'],
                   input=f'{password}\n{password}\n', text=True, check=True, capture_output=True)


def client_command(args):
    """The command that runs the client: the tqhost itself, or tqhost.exe under Wine in the row's own
    prefix, finding the library's DLLs in the install folder."""
    if not args.wine:
        return [args.tqhost]
    wine_run = Path(__file__).resolve().parents[2] / 'tests' / 'support' / 'win32' / 'wine-run.sh'
    return [str(wine_run), str(row_wine(args)), args.install, args.tqhost]


def client_environment(args):
    """Under Wine, ann's lines are read as they come: wine-run.sh's live mode, whose Wine server the row
    stops at its end (stop_wine)."""
    return dict(os.environ, TQ_WINE_LIVE='1') if args.wine else None


def client_path(path, wine):
    """A path of ours as the client takes it: as it is, or on drive Z: for the Windows client."""
    return 'Z:' + str(Path(path).resolve()).replace('/', '\\') if wine else str(path)


def row_wine(args):
    return Path(args.work).resolve().parent / 'wine'


def make_row_wine(args):
    """A Wine prefix of the row's own, so that its Wine server and the processes it starts live and end
    with the row (in the row's process namespace, where it has one): a copy of the ready prefix of
    --wine, its files linked, its registry copied (the Wine server rewrites it)."""
    template, wine = Path(args.wine) / 'prefix', row_wine(args)
    if not (template / '.tq-ready').is_file():
        raise RuntimeError(f'{template} is no ready Wine prefix (the chat.hostile.wine-prefix test makes it)')
    shutil.rmtree(wine, ignore_errors=True)
    wine.mkdir(parents=True)
    subprocess.run(['cp', '-al', str(template), str(wine / 'prefix')], check=True)
    for reg in (wine / 'prefix').glob('*.reg'):
        data = reg.read_bytes()
        reg.unlink()
        reg.write_bytes(data)


def stop_wine(args):
    if args.wine:
        subprocess.run(['wineserver', '-k'], env=dict(os.environ, WINEPREFIX=str(row_wine(args) / 'prefix')),
                       capture_output=True)


def write_private(path, text):
    path = Path(path)
    path.write_text(text)
    path.chmod(0o600)


async def run_case(name, args):
    case = dict(CASES[name], **(CASES[name].get('windows', {}) if args.wine else {}))
    if case.get('netns') and os.environ.get('TQ_NETNS') != '1':
        raise Skip('this row\'s link leads off loopback, which only a network namespace of the test\'s own keeps '
                   'on this machine, and none can be made here (scripts/netns.sh: it needs root)')
    check = Checks()
    env = os.environ
    root = Path(args.work).resolve()
    if root.exists():
        shutil.rmtree(root)
    accounts, folder = root / 'accounts', root / 'ann'
    accounts.mkdir(parents=True)
    cut = None
    if case.get('power_cut'):
        cut = PowerCut(root)
        why = cut.mount()
        if why:
            raise Skip(why)
        folder = cut.mount_point / 'ann'
    scripts = Path(args.scripts)
    passwords = {}
    who = case.get('sender', 'eve')
    for user in ('ann', 'bob', who):
        passwords[user] = os.urandom(18).hex()
        write_private(accounts / f'{user}.password', passwords[user] + '\n')
        add_account(scripts, env['TQ_CHAT_DIR'], user, accounts / f'{user}.password')

    given = lambda path: client_path(path, args.wine)
    # Wine's check of a certificate chain fails an ECDSA signature whose r or s is shorter than 32 bytes
    # (about one chain in sixty): the Windows client's downloads come from a server with RSA keys.
    ca, cert, key = make_ca(root / 'ca', 'rsa:2048' if args.wine else 'ec')
    bundle = accounts / 'ca-bundle.pem'
    bundle.write_text(Path(env['TQ_CHAT_CA']).read_text() + ca.read_text())
    downloads = await Downloads(cert, key, env['TQ_CHAT_CA']).start()
    # A trusted origin whose certificate comes from a CA that the account does not name.
    stranger = None
    if case.get('stranger'):
        _, other_cert, other_key = make_ca(root / 'other-ca', 'rsa:2048' if args.wine else 'ec')
        stranger = downloads.stranger = await Downloads(other_cert, other_key, env['TQ_CHAT_CA']).start()
        stranger.rows['h'] = dict(how='whole', body=GOOD)
    canaries, canary_port, canary_heard = await canary()
    relay = (await Relay(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT']).start()
             if case.get('disconnect') or case.get('relay_cut') else None)

    write_private(accounts / 'ann.account', '\n'.join([
        f'address = ann@{DOMAIN}',
        f'host = {env["TQ_CHAT_HOST"]}',
        f'port = {relay.port if relay else env["TQ_CHAT_PORT"]}',
        'password-file = ann.password',
        f'ca-file = {given(bundle)}',
        f'upload-origin = https://localhost:{downloads.port}',
        f'max-download = {MAX_DOWNLOAD}',
        f'stall-timeout = {case.get("stall_timeout", 2)}',
        'max-text = 65536',
        f'reconnect-tries = {case.get("reconnect_tries", 8)}',
    ] + ([f'trusted-origin = https://localhost:{stranger.port}'] if stranger else []) + ([f'max-transcript = {case["transcript_bound"]}'] if 'transcript_bound' in case else [])) + '\n')
    steps = ['wait-online bob 30'] + (['wait-online eve 30'] if who == 'eve' else []) + ['wait-clip bob 60',
             'wait-text bob 120 hostile-done', 'wait-clip bob 60', 'wait-text bob 60 checked', 'quit']
    if case.get('archive'):
        steps.insert(steps.index('quit'), 'save eve')
    if case.get('upload'):
        big = accounts / 'big.mov'
        with open(big, 'wb') as f:
            f.truncate(case['upload'])
        steps.insert(steps.index('wait-clip bob 60') + 1, f'send bob {given(big)}')
    (accounts / 'ann.steps').write_text('\n'.join(steps) + '\n')

    loop = asyncio.get_running_loop()
    bob = Peer(f'bob@{DOMAIN}', passwords['bob'], env['TQ_CHAT_CA'], loop)
    eve = Peer(f'{who}@{DOMAIN}', passwords[who], env['TQ_CHAT_CA'], loop)
    ann = f'ann@{DOMAIN}'
    # The peers are online before ann starts, so that the presence she sends them on her first steps
    # reaches them.
    eve_heard, bob_links = [], []
    bob.add_event_handler('message', lambda m: bob_links.append(m['body']) if '://' in m['body'] else None)
    eve.add_event_handler('message', lambda m: eve_heard.append(m['body']) if m['type'] == 'chat' else None)
    for peer in (bob, eve):
        await peer.login(env['TQ_CHAT_HOST'], env['TQ_CHAT_PORT'])
    proc = await asyncio.create_subprocess_exec(
        *client_command(args), '--install', given(args.install), '--folder', given(folder), 'chat',
        '--account', given(accounts / 'ann.account'), '--script', given(accounts / 'ann.steps'),
        '--timeout', '60', stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        start_new_session=True, env=client_environment(args))
    client = Client(proc, folder, bool(args.wine))
    try:
        if who == 'eve':
            await asyncio.gather(announce(bob, ann, client), announce(eve, ann, client))
        else:  # ann waits for nobody of that name: the sender just says he is there
            await announce(bob, ann, client)
            eve.send_presence(pto=ann)

        async def good_clip(label):
            link = await bob.upload(env['TQ_CHAT_UPLOAD'], f'{label}.mov', GOOD, env['TQ_CHAT_CA'])
            downloads.rows[label] = dict(how='relay', link=link)
            start = len(client.lines)
            bob.send_link(ann, downloads.url(label, f'{label}.mov'), f'{label}.mov', len(GOOD), body=marker(label))
            line = await client.wait_line(rf'clip from bob\S* arrived: {label}\.mov .* at (.*)$', 60, start)
            if not check(line is not None, f'bob\'s {label}.mov arrived'):
                raise CaseOver()
            return client.disk(re.search(r' at (.*)$', line).group(1))

        first = await good_clip('good1')
        bob_folder = first.parent
        # Not normalised: a sender named .. must not find his folder one level up.
        eve_folder = Path(str(bob_folder.parent.parent) + f'/ann_{who}.tqsession/{who}')
        own_folder = os.path.normpath(eve_folder) == str(eve_folder)
        listing = lambda: sorted(os.listdir(eve_folder)) if own_folder and eve_folder.is_dir() else []
        if cut:
            await power_cut(cut, check, eve, ann, downloads, client, proc, first)
            return check
        before = tree(root)
        watch = asyncio.ensure_future(watch_folder(eve_folder if own_folder else None, seen := set()))
        kept = await harm(case, eve, ann, downloads, canary_port, client, check, relay, who, eve_folder)
        if refused_offer(client) and not case.get('disconnect'):
            # A clip that was not kept is not lost without a word: its sender hears of it (unless the
            # connection that would tell her is what was lost).
            told = await until(lambda: any(re.match(r'The clip ".*" was not taken: ', t) for t in eve_heard), 15)
            check(told, f'eve is told that her clip was not taken: {eve_heard[:3]}')
        if case.get('disconnect'):
            left = listing()
            check(not left, f'eve\'s folder is empty once the transfer has ended: {left}')
            await after_disconnect(client, check, proc, case.get('stop_server', False))
        watch.cancel()
        finals = sorted(n for n in seen if not n.startswith('.') and n not in kept)
        check(not finals, f'no file of eve\'s stood under a final name, even for a moment: {finals}')
        if case.get('disconnect'):
            return check
        if case.get('relay_cut'):
            back = await client.wait_line(r'^chat: back online as .*the stream was resumed', 30)
            check(back is not None, 'ann connects again and resumes her stream')
        if case.get('upload'):
            offered = await until(lambda: len(bob_links) >= 1, 60)
            await asyncio.sleep(1)
            check(offered and len(bob_links) == 1, f'bob is offered ann\'s upload once: {bob_links}')
        bob.say(ann, 'hostile-done')
        second = await good_clip('good2')

        # The disk while the client still runs (its shut-down empties the live folders).
        check_disk(case, check, root, folder, before, (first, second), eve_folder, listing(), kept)
        check(not canary_heard, f'no link reached the canary: {canary_heard}')
        bob.say(ann, 'checked')
        await check_end(case, check, client, proc, listing, kept)
    except CaseOver:
        pass
    finally:
        # What a peer sends must never reach our terminal as a control character.
        raw = [l for l in client.lines if re.search('[\x00-\x08\x0b-\x1f\x7f-\x9f]', l)]
        check(not raw, f'no control character in ann\'s lines: {raw[:3]}')
        for peer in (bob, eve):
            peer.disconnect()
        if proc.returncode is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                await asyncio.wait_for(proc.wait(), 10)
            except asyncio.TimeoutError:
                os.killpg(proc.pid, signal.SIGKILL)
                await proc.wait()
        await downloads.stop()
        if stranger:
            await stranger.stop()
        for s in canaries:
            s.close()
        if relay:
            relay.stop()
        if cut:
            cut.close()
    return check


class Skip(Exception):
    """The case cannot run here; the message says why."""


class PowerCut:
    """An XFS image mounted through a loop device, cut as a power cut would cut it: xfs_io's shutdown
    without its flush of the log drops every write and every change of a name that was not made durable.
    Mounted again, the image shows what a reader would find after the power came back."""

    def __init__(self, root):
        self.image = root / 'power-cut.img'
        self.mount_point = root / 'power-cut'
        self.mounted = False

    @staticmethod
    def _run(*command):
        return subprocess.run(command, check=True, capture_output=True, text=True)

    def mount(self):
        """Makes and mounts the image; None, or why it cannot be done here."""
        if os.geteuid() != 0:
            return 'the power-cut case mounts an XFS image, which needs root'
        search = os.environ.get('PATH', '') + ':/usr/sbin:/sbin'
        for tool in ('mkfs.xfs', 'xfs_io', 'mount', 'umount', 'losetup'):
            if shutil.which(tool, path=search) is None:
                return f'{tool} is missing (scripts/install-deps.sh chat installs xfsprogs)'
        os.environ['PATH'] = search
        try:
            with open(self.image, 'wb') as f:
                f.truncate(320 << 20)  # sparse; XFS asks for 300 MB at least
            self._run('mkfs.xfs', '-q', str(self.image))
            self.mount_point.mkdir()
            self._mount()
        except (OSError, subprocess.CalledProcessError) as e:
            return f'no XFS image can be mounted here: {(getattr(e, "stderr", "") or str(e)).strip()[:200]}'
        return None

    def _mount(self):
        # A loop device of its own for each mount, and without XFS's check of a mounted twin: a stopped file
        # system that another mount namespace still holds (one made while the image was mounted) would
        # otherwise come back, stopped, on the next mount of the same device.
        self.device = self._run('losetup', '-f', '--show', str(self.image)).stdout.strip()
        self._run('mount', '-o', 'nouuid', self.device, str(self.mount_point))
        self.mounted = True

    def _release(self):
        if getattr(self, 'device', None):
            subprocess.run(['losetup', '-d', self.device], capture_output=True)
            self.device = None

    def cut(self):
        self._run('xfs_io', '-x', '-c', 'shutdown', str(self.mount_point))

    def remount(self):
        self._run('umount', str(self.mount_point))
        self.mounted = False
        self._release()
        self._mount()

    def close(self):
        if self.mounted:
            subprocess.run(['umount', str(self.mount_point)], capture_output=True)
            self.mounted = False
        self._release()
        self.image.unlink(missing_ok=True)


async def power_cut(cut, check, eve, ann, downloads, client, proc, first):
    """eve's clip arrives and the power goes at once; then ann is gone, the image is mounted again, and
    each clip that was reported as arrived (bob's first one too) must be there whole."""
    body = bytes((i * 7 + i // 256) % 256 for i in range(1 << 20))
    downloads.rows['p'] = dict(how='whole', body=body)
    start = len(client.lines)
    eve.send_link(ann, downloads.url('p', 'durable.mov'), 'durable.mov', len(body), body=marker('durable'))
    line = await client.wait_line(r'clip from eve\S* arrived: durable\.mov .* at (.*)$', 30, start)
    if not check(line is not None, 'eve\'s durable.mov arrived'):
        return
    # At once: nothing that the client does next may flush the log for it.
    cut.cut()
    second = client.disk(re.search(r' at (.*)$', line).group(1))
    os.killpg(proc.pid, signal.SIGKILL)
    await proc.wait()
    cut.remount()
    expected = {first: GOOD, second: body}
    for path, data in expected.items():
        size = path.stat().st_size if path.is_file() else None
        check(size == len(data) and path.read_bytes() == data,
              f'{path.name} is whole after the power cut ({size} bytes there, {len(data)} arrived)')
    for clip_folder in {p.parent for p in expected}:
        names = sorted(n for n in os.listdir(clip_folder) if not n.startswith('.')) if clip_folder.is_dir() else []
        want = sorted(p.name for p in expected if p.parent == clip_folder)
        check(names == want, f'{clip_folder} holds {want} under final names after the power cut: {names}')


def check_disk(case, check, root, folder, before, bobs, eve_folder, eve_files, kept):
    """Bob's clips whole and alone in his folder, eve's kept clips whole and alone in hers (a temporary
    of a download still under way aside), nothing new anywhere else but the transcripts, and nothing
    where a hostile name would have pointed."""
    for p in bobs:
        check(p.is_file() and p.read_bytes() == GOOD, f'{p.name} is whole at {p}')
    bob_folder = bobs[0].parent
    bob_files = sorted(f.name for f in bob_folder.iterdir())
    check(bob_files == sorted(p.name for p in bobs), f'bob\'s folder holds his clips only: {bob_files}')
    if case.get('midway'):
        eve_files = [f for f in eve_files if not f.startswith('.tqhost-')]
    check(eve_files == sorted(kept), f'eve\'s folder holds {sorted(kept)}: {eve_files}')
    for kept_name, bodies in kept.items():
        check((eve_folder / kept_name).read_bytes() in bodies, f'eve\'s {kept_name} is whole')
    # ann's own clip, where she sends one, is copied into her side of bob's session.
    own = bob_folder.parent / 'ann'
    stray = [str(p) for p in tree(root) if p not in before and p.parent not in (bob_folder, eve_folder, own)
             and p.parent != folder / 'transcripts']
    check(not stray, f'nothing new outside the session folders: {stray}')
    if 'name' in case and case['name'] not in kept:
        target = Path(os.path.normpath(eve_folder / case['name'])) if case['name'] else eve_folder
        check(target in (eve_folder, eve_folder.parent) or not lexists(target), f'nothing at {target}')


async def check_end(case, check, client, proc, listing, kept):
    """ann's quit: a clean exit with no transfer left, every transcript well formed, and the archive where
    the case saved one."""
    code = await asyncio.wait_for(proc.wait(), 60)
    await client.reader
    check(code == 0, f'ann ends with 0, not {code}')
    if case.get('midway'):
        check(any(re.search(r'refused from eve\S* \[ended\]', l) for l in client.lines),
              'the hanging download was ended at quit')
        check(not listing(), f'nothing of it is left: {listing()}')
    check(any(re.search(r'^chat: 0 transfers still registered', l) for l in client.lines),
          'ann\'s last lines say that no transfer is still registered')
    if case.get('archive'):
        check_archive(client, kept, check)
    transcripts = [re.match(r'chat: transcript of (\S+): (.*)$', l) for l in client.lines]
    transcripts = {m.group(1): client.disk(m.group(2)) for m in transcripts if m}
    check('bob' in transcripts or f'bob@{DOMAIN}' in transcripts, f'bob\'s transcript is named: {transcripts}')
    if refused_offer(client) and check('eve' in transcripts, f'eve\'s transcript is named: {transcripts}'):
        # What eve offered stays in her conversation as plain text with the reason, never as a link.
        text = transcripts['eve'].read_text(encoding='utf-8', errors='replace')
        check('(a clip, not kept: ' in text, 'eve\'s transcript keeps the clip that was not kept, and why')
        links = LinkParser()
        links.feed(text)
        kept_links = [h for h in links.hrefs if h.startswith('clip.html?lumo=')]
        check(kept_links == links.hrefs, f'eve\'s transcript links only clips that were kept: {links.hrefs}')
    for peer, transcript in transcripts.items():
        faults = transcript_faults(transcript) if transcript.is_file() else ['missing']
        check(not faults, f'{peer}\'s transcript {transcript} is well formed: {faults[:5]}')
        if 'transcript_bound' in case and transcript.is_file():
            # One text of at most max-text may be the one that crosses the bound.
            size = transcript.stat().st_size
            check(size <= case['transcript_bound'] + 65536, f'{peer}\'s transcript keeps to its bound: {size} bytes')


def check_archive(client, kept, check):
    """The archive of eve's conversation: well formed, and each clip kept from her copied into it with a
    link on the page that leads to the copy."""
    saved = [re.match(r'chat: archive: file://(\S+)$', l) for l in client.lines]
    saved = [client.disk(urllib.parse.unquote(m.group(1))) for m in saved if m]
    if not check(len(saved) == 1 and saved[0].is_file(), f'one archive was saved: {saved}'):
        return
    page = saved[0]
    faults = transcript_faults(page)
    check(not faults, f'the archive page is well formed: {faults[:5]}')
    links = LinkParser()
    links.feed(page.read_text(encoding='utf-8', errors='replace'))
    # A browser reads a backslash in a link as a slash (the Windows library writes its separator).
    targets = [page.parent / urllib.parse.unquote(h.replace('\\', '/')) for h in links.hrefs if '://' not in h]
    inside = [t for t in targets if os.path.realpath(t).startswith(os.path.realpath(page.parent) + os.sep)]
    check(inside == targets, f'every link of the page stays in the archive: {targets}')
    for name in kept:
        check(any(t.is_file() and t.read_bytes() == GOOD for t in inside), f'a link leads to the copy of {name}')


class LinkParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag == 'a':
            self.hrefs += [v for k, v in attrs if k == 'href' and v]


async def watch_folder(folder, seen):
    """Every name that appears in folder while the harm is done: a failed download that stood under its
    final name for a moment is a fault too (a reader could have taken it for whole)."""
    while folder is not None:
        try:
            seen.update(os.listdir(folder))
        except OSError:
            pass
        await asyncio.sleep(0.01)


async def temporary_holds(folder, size, timeout):
    """Waits until a download's temporary in folder holds at least size bytes; whether one did in time."""
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while loop.time() < end:
        try:
            if any(n.startswith('.tqhost-') and (folder / n).stat().st_size >= size for n in os.listdir(folder)):
                return True
        except OSError:
            pass  # no folder yet, or a temporary that went between the listing and its size
        await asyncio.sleep(0.01)
    return False


def refused_offer(client):
    """Whether ann refused an offer of eve's (not her name, a text or a flood of texts)."""
    return any(re.search(r'refused from eve\S* \[(?!peer|text|flood)', l) for l in client.lines)


async def until(condition, timeout):
    """Waits until condition() holds; whether it did in time."""
    loop = asyncio.get_running_loop()
    end = loop.time() + timeout
    while not condition() and loop.time() < end:
        await asyncio.sleep(0.05)
    return condition()


class CaseOver(Exception):
    """A step that the rest of the case depends on failed; its failure is already recorded."""


async def announce(peer, ann, client):
    """Tells ann that the peer is online until ann has answered with her presence, and once more after
    that: her answer may have been sent before she saw ours."""
    for _ in range(300):
        if peer.presences.get(ann) == 'available':
            peer.send_presence(pto=ann)
            return
        peer.send_presence(pto=ann)
        await asyncio.sleep(0.2)
    raise RuntimeError(f'{ann} never showed her presence to {peer.boundjid.bare}')


async def harm(case, eve, ann, downloads, canary_port, client, check, relay, who='eve', eve_folder=None):
    """Does the case's harm as eve and checks the client's answer; returns the names of eve's clips that
    must be kept, each with the bodies it may hold."""
    kept = {}
    start = len(client.lines)
    w = re.escape(who) + r'\S*' if 'sender' not in case else r'\S+'
    if case.get('first'):
        downloads.rows['first'] = dict(how='whole', body=GOOD)
        eve.send_link(ann, downloads.url('first', case['name']), case['name'], len(GOOD), body=marker('first'))
        check(await client.wait_line(rf'clip from {w} arrived', 30, start) is not None, 'eve\'s first clip arrived')
        kept[case['name']] = {GOOD}
        start = len(client.lines)
    if 'flood' in case:
        for i in range(case['flood']):
            eve.say(ann, marker(f'flood {i}'))
            if i % 200 == 0:
                await asyncio.sleep(0)
        last = rf'text from {w}: "flood {case["flood"] - 1} |refused from {w} \[flood\]'
        check(await client.wait_line(last, 60, start) is not None, 'the flood was read to its end')
        if case['kind'] is None:
            return kept
    if case.get('archive'):  # a conversation to save, whatever becomes of the clip
        eve.say(ann, marker('hello'))
        check(await client.wait_line(rf'text from {w}: "hello', 30, start) is not None, 'eve\'s text arrived')
    if case.get('upload'):
        registered = await client.wait_line(r'<- event 1: session \d+ registered ann-', 30, start)
        check(registered is not None, 'ann\'s upload began')
        relay.cut()
        return kept
    if 'text' in case:
        eve.say(ann, case['text'])
        check(await client.wait_line(rf'text from {w}: "controls', 30, start) is not None, 'the text arrived')
        return kept
    if 'big' in case:
        eve.say(ann, marker('big') + 'x' * case['big'])
    elif case.get('race'):
        downloads.rows['a'] = dict(how='whole', body=GOOD)
        downloads.rows['b'] = dict(how='whole', body=OTHER)
        for row_id in 'ab':
            eve.send_link(ann, downloads.url(row_id, case['name']), case['name'], len(GOOD), body=marker(row_id))
        kept[case['name']] = {GOOD, OTHER}
        arrived = await client.wait_line(rf'clip from {w} arrived', 30, start)
        check(arrived is not None, 'one of the two arrived')
    elif case.get('many'):
        downloads.rows['h'] = dict(how='stall', body=GOOD)
        for i in range(case['many']):
            eve.send_link(ann, downloads.url('h', f'many{i}.mov'), f'many{i}.mov', len(GOOD), body=marker('many'))
        ended = await client.wait_count(rf'refused from {w} \[(busy|stall)\]', case['many'], 30, start)
        check(ended == case['many'], f'each of the {case["many"]} downloads ended refused, not {ended}')
    else:
        row = dict(how=case.get('how', 'whole'), body=case.get('body', GOOD), ranges=case.get('ranges'))
        if row['how'] == 'redirect':
            row['location'] = case['location'](downloads, canary_port)
        downloads.rows['h'] = row
        downloads.rows['r'] = dict(how='redirect', location=downloads.url('r', 'x.mov'))
        name = case.get('name', 'x.mov')
        link = case['link'](downloads, canary_port) if 'link' in case else downloads.url('h', name)
        if row['how'] == 'redirect':
            link = downloads.url('redirect', name)
            downloads.rows['redirect'] = row
        if row['how'] == 'missing':
            link = downloads.url('gone', name)
        if row['how'] == 'hold':
            row['release'] = asyncio.Event()
        announce_size = case.get('announce', len(row['body']))
        eve.send_link(ann, link, name if case.get('meta_name', True) else None, announce_size, body=marker('clip'))
        if case.get('arrives'):
            line = await client.wait_line(rf'clip from {w} arrived: {re.escape(name)} |refused from {w}', 30, start)
            check(line is not None and 'arrived' in line, f'eve\'s {name} of {len(row["body"])} bytes arrived: {line}')
            if line is not None and 'arrived' in line:
                kept[name] = {row['body']}
            if 'ranges' in case:
                # What the client asked for after the cut: the rest from where it stopped, or, where the
                # server would not answer so, the whole clip again; no part was put where it does not go.
                half = len(row['body']) // 2
                asked = [r for i, r in downloads.ranges if i == 'h']
                check(asked[:2] == [None, f'bytes={half}-'], f'the download went on from byte {half}: {asked}')
                if case['ranges'] != 'honour':
                    check(asked[2:3] == [None], f'then it started again from the start: {asked}')
            return kept
        if row['how'] == 'hold' and case.get('relay_cut'):
            # ann's connection is cut while the first half is in; the rest comes once she is back.
            began = await temporary_holds(eve_folder, len(row['body']) // 2, 30)
            check(began, 'the download began into a temporary')
            relay.cut()
            back = await client.wait_line(r'^chat: back online as ', 30, start)
            check(back is not None, 'ann is back online')
            row['release'].set()
            line = await client.wait_line(rf'clip from {w} arrived: {re.escape(name)} ', 30, start)
            if check(line is not None, f'eve\'s {name} arrived after the cut'):
                kept[name] = {row['body']}
            return kept
        if row['how'] == 'hold':
            # The download is under way, its first half in its temporary, when the user's file takes its
            # final name.
            began = await temporary_holds(eve_folder, len(row['body']) // 2, 30)
            if check(began, 'the download began into a temporary'):
                (eve_folder / name).write_bytes(PLANTED)
                kept[name] = {PLANTED}
            row['release'].set()
        if case.get('either'):
            answer = await client.wait_line(rf'clip from {w} arrived|refused from {w} \[name\]', 30, start)
            check(answer is not None, 'the clip arrived or its name was refused')
            if answer is not None and 'arrived' in answer:
                kept[name] = {GOOD}
            return kept
        if case.get('disconnect') or case.get('midway'):
            for _ in range(100):
                if 'h' in downloads.heard:
                    break
                await asyncio.sleep(0.1)
            check('h' in downloads.heard, 'the client began the download')
        if case.get('stop_server'):
            server = int((Path(os.environ['TQ_CHAT_DIR']) / 'prosody.pid').read_text())
            os.kill(server, signal.SIGTERM)
        elif case.get('disconnect'):
            relay.cut()
    if case['kind'] is None:
        return kept
    kinds = '|'.join(sorted(case['kind']))
    line = await client.wait_line(rf'refused from {w} \[({kinds})\]', 30, start)
    check(line is not None, f'a refusal line of kind {kinds}')
    if line is not None and 'reason' in case:
        check(re.search(case['reason'], line), f'the refusal says why: {case["reason"]}')
    if case.get('stranger'):
        again = [l for l in client.lines[start:] if 'it goes on from byte' in l]
        check(not again, f'a refused certificate is not tried again: {again}')
    return kept


async def after_disconnect(client, check, proc, stopped=False):
    """The connection was cut in the middle of a download: the transfer is ended and the run fails, with
    the status of a server that ended the stream (6) or of a connection that closed without a word (7);
    a server that stops may close its streams either way."""
    check(await client.wait_line(r'^chat: the connection was lost', 30) is not None, 'ann says the connection was lost')
    code = await asyncio.wait_for(proc.wait(), 60)
    await client.reader
    check(code in ((6, 7) if stopped else (7,)), f'ann ends with {"6 or 7" if stopped else 7}, not {code}')
    check(any(re.search(r'^chat: 0 transfers still registered', l) for l in client.lines),
          'no transfer is still registered')
    check(not any(re.search(r'clip from eve\S* arrived', l) for l in client.lines), 'nothing arrived from eve')


def main():
    args = case_arguments()
    if args.list:
        print('\n'.join(c for c in CASES if not args.wine or (WINDOWS_ROWS.match(c) and c not in WINDOWS_LEFT_OUT)))
        return 0
    if args.case not in CASES:
        print(f'hostile.py: no case {args.case!r} (--list names them)', file=sys.stderr)
        return 2
    if 'TQ_CHAT_DIR' not in os.environ:
        print('hostile.py: run it under scripts/with-chat-server.sh', file=sys.stderr)
        return 2
    if args.wine:
        make_row_wine(args)
    try:
        probe = subprocess.run(client_command(args) + ['chat', '--help'], capture_output=True, text=True,
                               env=client_environment(args))
        if probe.returncode != 0:
            print(f'SKIPPED: this tqhost has no chat mode: {probe.stderr.strip()[:200]}')
            return SKIP
        check = asyncio.run(asyncio.wait_for(run_case(args.case, args), 240))
    except Skip as e:
        print(f'SKIPPED: {e}')
        return SKIP
    except (Exception, asyncio.TimeoutError) as e:  # a peer that could not log in, a server that went away
        print(f'FAILED: {args.case} could not run to its end: {e!r}')
        traceback.print_exc()
        return 1
    finally:
        stop_wine(args)
    print(f'{args.case}: {check.passed} passed, {len(check.failures)} failed')
    return 1 if check.failures else 0


if __name__ == '__main__':
    sys.exit(main())
