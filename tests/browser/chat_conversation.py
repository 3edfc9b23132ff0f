#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A real conversation's archive, for the browser test: ann and bob, two `tqhost chat` processes, talk
over the project's chat server (run this under scripts/with-chat-server.sh): ann says a line with
characters outside ASCII and markup, sends a movie; bob sends a picture back and answers; ann saves the
conversation. Prints what the archive page must show as JSON for archive_page.mjs.

Usage: chat_conversation.py <stage folder> <work folder>     (TQ_TQHOST names the tqhost program)
With TQ_TQHOST_WINE (a folder for a Wine prefix of the test's own), TQ_TQHOST is the Windows tqhost.exe
and both clients run under Wine, finding the library's DLLs in the stage folder; the archive is the one
the Windows library writes.
Exits 77 when this tqhost has no chat mode or no server runs, 1 when the conversation failed.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

SKIP = 77
MEDIA = Path(__file__).resolve().parents[2] / 'tools' / 'tqhost' / 'media'
ANN_TEXT = 'Shall we meet at the café at 5 – or later? <b>not bold</b> & "quoted"'
BOB_TEXT = 'At 5 – see you there'


def fail(message, output=''):
    print(f'chat_conversation: {message}\n{output}', file=sys.stderr)
    sys.exit(1)


def client(tqhost, stage, wine):
    """The command that runs the client and its environment: the tqhost itself, or tqhost.exe under Wine
    with its lines read as they come (wine-run.sh's live mode, whose Wine server main stops)."""
    if not wine:
        return [tqhost], None
    wine_run = Path(__file__).resolve().parents[2] / 'tests' / 'support' / 'win32' / 'wine-run.sh'
    return [str(wine_run), wine, str(stage), tqhost], dict(os.environ, TQ_WINE_LIVE='1')


def main():
    if len(sys.argv) != 3:
        print('usage: chat_conversation.py <stage folder> <work folder>', file=sys.stderr)
        return 2
    stage, work = Path(sys.argv[1]), Path(sys.argv[2]).resolve() / 'conversation'
    tqhost = os.environ.get('TQ_TQHOST', '')
    wine = os.environ.get('TQ_TQHOST_WINE')
    env = os.environ
    if 'TQ_CHAT_DIR' not in env:
        print('no chat server runs (run this under scripts/with-chat-server.sh)')
        return SKIP
    if not tqhost:
        print('this tqhost has no chat mode')
        return SKIP
    try:
        return converse(stage, work, tqhost, wine, env)
    finally:
        if wine:
            subprocess.run(['wineserver', '-k'], env=dict(env, WINEPREFIX=str(Path(wine).resolve() / 'prefix')),
                           capture_output=True)


def converse(stage, work, tqhost, wine, env):
    command, client_env = client(tqhost, stage, wine)
    if subprocess.run(command + ['chat', '--help'], capture_output=True, env=client_env).returncode != 0:
        print('this tqhost has no chat mode')
        return SKIP
    # Our paths as the client takes them (on drive Z: under Wine), and the files that its paths name.
    given = (lambda p: 'Z:' + str(Path(p).resolve()).replace('/', '\\')) if wine else str
    disk = (lambda shown: Path(re.sub(r'^/?[Zz]:', '', shown.replace('\\', '/')))) if wine else Path
    step_path = lambda p: shlex.quote(given(p))  # a step's words are quoted as a shell quotes them
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    scripts = Path(__file__).resolve().parents[2] / 'scripts'
    steps = {
        'ann': ['wait-online bob 30', 'open bob', f'say bob {ANN_TEXT}', f'send bob {step_path(MEDIA / "sample.mov")}',
                'wait-clip bob 60', 'wait-text bob 60 see you', 'save bob', 'quit'],
        'bob': ['wait-online ann 30', 'open ann', 'wait-text ann 60 café', 'wait-clip ann 60',
                f'send ann {step_path(MEDIA / "sample.jpg")}', f'say ann {BOB_TEXT}', 'sleep 3', 'quit'],
    }
    procs = {}
    for user, lines in steps.items():
        password = work / f'{user}.password'
        password.write_text(os.urandom(18).hex() + '\n')
        password.chmod(0o600)
        subprocess.run([str(scripts / 'chat-server.sh'), 'adduser', env['TQ_CHAT_DIR'], user, str(password)],
                       check=True)
        account = work / f'{user}.account'
        account.write_text('\n'.join([f'address = {user}@{env["TQ_CHAT_DOMAIN"]}', f'host = {env["TQ_CHAT_HOST"]}',
                                      f'port = {env["TQ_CHAT_PORT"]}', f'password-file = {given(password)}',
                                      f'ca-file = {given(env["TQ_CHAT_CA"])}',
                                      f'upload-origin = https://{env["TQ_CHAT_DOMAIN"]}:{env["TQ_CHAT_HTTPS_PORT"]}'])
                           + '\n')
        account.chmod(0o600)
        (work / f'{user}.steps').write_text('\n'.join(lines) + '\n')
    # bob logs in first and ann after him, as two people would: each then greets the other online.
    logs = {}
    for user in ('bob', 'ann'):
        logs[user] = work / f'{user}.out'
        with open(logs[user], 'w') as out:
            procs[user] = subprocess.Popen(
                command + ['--install', given(stage), '--folder', given(work / user), 'chat', '--account',
                           given(work / f'{user}.account'), '--script', given(work / f'{user}.steps'),
                           '--timeout', '60'],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, env=client_env)
        for _ in range(300):
            if 'chat: logged in as' in logs[user].read_text(errors='replace') or procs[user].poll() is not None:
                break
            time.sleep(0.1)
    try:
        for proc in procs.values():
            proc.wait(timeout=180)
    except subprocess.TimeoutExpired:
        for proc in procs.values():
            proc.kill()
        fail('the conversation did not end within 180 s')
    outputs = {user: log.read_text(errors='replace').replace('\r\n', '\n') for user, log in logs.items()}
    for user, proc in procs.items():
        if proc.returncode != 0:
            fail(f'{user} ended with {proc.returncode}', outputs[user])
    found = re.search(r'^chat: archive: file://(\S+)$', outputs['ann'], re.M)
    if not found:
        fail('ann printed no archive', outputs['ann'])
    page = disk(urllib.parse.unquote(found.group(1)))
    archive = page.parent

    def only(folder, suffix):
        files = sorted(p for p in (archive / folder).glob(f'*{suffix}'))
        if len(files) != 1:
            fail(f'{archive / folder} holds {len(files)} files ending {suffix}')
        return str(files[0])

    title = archive.name[:-len('.TQsession')] if archive.name.endswith('.TQsession') else archive.name
    print(json.dumps({
        'page': str(page), 'title': title, 'local': 'ann', 'remote': 'bob',
        'texts': ['café', '–', '<b>not bold</b> & "quoted"', BOB_TEXT], 'webLink': None, 'openLinks': True, 'clipsShown': True,
        'clips': [
            {'label': "ann's movie", 'copy': only('ann', '.mov'), 'original': str(MEDIA / 'sample.mov'), 'movie': True},
            {'label': "bob's picture", 'copy': only('bob', '.jpg'), 'original': str(MEDIA / 'sample.jpg'), 'movie': False},
        ]}))
    return 0


if __name__ == '__main__':
    sys.exit(main())
