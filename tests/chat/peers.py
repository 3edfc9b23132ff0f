# SPDX-License-Identifier: MIT
"""The test's own XMPP peers (slixmpp) and the HTTPS server that serves their downloads.

A Peer logs in to the project's chat server, can upload through the server's HTTP upload service and
sends messages with a link (jabber:x:oob) and the file's name and size (urn:xmpp:file:metadata:0), well
formed or not. The Downloads server answers on 127.0.0.1 only, with a certificate from a CA of the test's
own, and serves each link the way its row asks: whole, relayed from the upload service, stalled, cut,
overfilled or redirected. Every request it hears is recorded, so a test can say that a link the client
should have refused was never fetched.
"""
import argparse
import asyncio
import logging
import ssl
import subprocess
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

import slixmpp

OOB = 'jabber:x:oob'
FILE_METADATA = 'urn:xmpp:file:metadata:0'
UPLOAD = 'urn:xmpp:http:upload:0'

logging.getLogger('slixmpp').setLevel(logging.CRITICAL)


def case_arguments():
    """The command line of a script of cases: --case NAME --tqhost PROGRAM --install DIR --work DIR
    [--scripts DIR] [--wine DIR], or --list [--wine DIR]. --wine, a ready Wine prefix's folder: the
    client is the Windows tqhost.exe under Wine (hostile.py)."""
    parser = argparse.ArgumentParser()
    parser.add_argument('--case')
    parser.add_argument('--list', action='store_true')
    parser.add_argument('--tqhost')
    parser.add_argument('--install')
    parser.add_argument('--work')
    parser.add_argument('--scripts', default=str(Path(__file__).resolve().parents[2] / 'scripts'))
    parser.add_argument('--wine')
    return parser.parse_args()


class Peer(slixmpp.ClientXMPP):
    """One account on the server, driven step by step from the test's event loop."""

    def __init__(self, jid, password, ca_file, loop):
        super().__init__(jid, password)
        self.loop = loop
        self.ca_certs = ca_file
        self.online = asyncio.Event()
        self.presences = {}
        self.lost = asyncio.Event()
        self.add_event_handler('session_start', self._started)
        self.add_event_handler('presence', self._presence)
        self.add_event_handler('disconnected', lambda _: self.lost.set())
        self.add_event_handler('failed_auth', lambda _: self.lost.set())

    async def _started(self, _):
        self.send_presence()
        await self.get_roster()
        self.online.set()

    def _presence(self, presence):
        self.presences[presence['from'].bare] = presence['type']

    async def login(self, host, port, timeout=20):
        self.connect((host, int(port)))
        await asyncio.wait([asyncio.ensure_future(self.online.wait()), asyncio.ensure_future(self.lost.wait())],
                           timeout=timeout, return_when=asyncio.FIRST_COMPLETED)
        if not self.online.is_set():
            raise RuntimeError(f'{self.boundjid.bare} could not log in to {host}:{port}')

    def send_link(self, to, url, name=None, size=None, media_type='video/quicktime', body=None):
        """A message that carries a link and, when given, the file's name and size."""
        message = self.make_message(mto=to, mbody=body if body is not None else url, mtype='chat')
        x = ET.SubElement(message.xml, f'{{{OOB}}}x')
        ET.SubElement(x, f'{{{OOB}}}url').text = url
        if name is not None or size is not None:
            f = ET.SubElement(message.xml, f'{{{FILE_METADATA}}}file')
            if name is not None:
                ET.SubElement(f, f'{{{FILE_METADATA}}}name').text = name
            if media_type:
                ET.SubElement(f, f'{{{FILE_METADATA}}}media-type').text = media_type
            if size is not None:
                ET.SubElement(f, f'{{{FILE_METADATA}}}size').text = str(size)
        message.send()

    def say(self, to, text):
        self.make_message(mto=to, mbody=text, mtype='chat').send()

    async def upload(self, service, name, data, ca_file, content_type='application/octet-stream'):
        """Puts data on the server's upload service; returns the link the service hands out."""
        iq = self.make_iq_get(ito=service)
        request = ET.Element(f'{{{UPLOAD}}}request',
                             {'filename': name, 'size': str(len(data)), 'content-type': content_type})
        iq.append(request)
        answer = await iq.send(timeout=20)
        slot = answer.xml.find(f'{{{UPLOAD}}}slot')
        put = slot.find(f'{{{UPLOAD}}}put')
        headers = {h.get('name'): h.text for h in put.findall(f'{{{UPLOAD}}}header')}
        headers['Content-Type'] = content_type
        context = ssl.create_default_context(cafile=ca_file)

        def do_put():
            req = urllib.request.Request(put.get('url'), data=data, method='PUT', headers=headers)
            with urllib.request.urlopen(req, context=context, timeout=30) as response:
                return response.status

        status = await self.loop.run_in_executor(None, do_put)
        if status not in (200, 201):
            raise RuntimeError(f'upload of {name} answered {status}')
        return slot.find(f'{{{UPLOAD}}}get').get('url')


def make_ca(folder, key='ec'):
    """A CA of the test's own and a certificate for localhost and 127.0.0.1 that it signs; their keys
    P-256 ('ec') or as openssl's -newkey names them ('rsa:2048')."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)

    def run(*args):
        subprocess.run(['openssl', *args], check=True, capture_output=True)

    new_key = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1'] if key == 'ec' else ['-newkey', key]
    new_key.append('-nodes')
    run('req', '-x509', *new_key, '-days', '2', '-subj', '/CN=tq hostile test CA',
        '-keyout', str(folder / 'ca.key'), '-out', str(folder / 'ca.pem'))
    run('req', *new_key, '-subj', '/CN=localhost', '-keyout', str(folder / 'server.key'),
        '-out', str(folder / 'server.csr'))
    (folder / 'ext.cnf').write_text('subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n')
    run('x509', '-req', '-in', str(folder / 'server.csr'), '-CA', str(folder / 'ca.pem'),
        '-CAkey', str(folder / 'ca.key'), '-CAcreateserial', '-days', '2',
        '-extfile', str(folder / 'ext.cnf'), '-out', str(folder / 'server.crt'))
    return folder / 'ca.pem', folder / 'server.crt', folder / 'server.key'


class Downloads:
    """An HTTPS server on 127.0.0.1 whose every path is a row: /f/<id>/<name>.

    A row is a dict: body (bytes), how ('whole', 'close', 'hold', 'stall', 'cut', 'cut-once', 'overfill',
    'unbounded', 'redirect', 'relay'), for a relay the upload service's link, for a hold the asyncio.Event
    (release) that lets the rest of the body go, and for cut-once (half the body, then the end of the
    connection, once) how later answers take a Range header: ranges 'honour' (206 with the rest), 'ignore'
    (200 with the whole body) or 'wrong' (206 with a part that starts elsewhere). heard lists the ids that
    were asked for, ranges each id with its Range header (None without one)."""

    def __init__(self, cert, key, upstream_ca):
        self.rows = {}
        self.heard = []
        self.ranges = []
        self.cert, self.key, self.upstream_ca = cert, key, upstream_ca
        self.port = None
        self.server = None
        self.open = set()

    async def start(self):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(self.cert, self.key)
        self.server = await asyncio.start_server(self._serve, '127.0.0.1', 0, ssl=context)
        self.port = self.server.sockets[0].getsockname()[1]
        return self

    def url(self, row_id, name='clip.mov', host='localhost', scheme='https'):
        return f'{scheme}://{host}:{self.port}/f/{row_id}/{urllib.parse.quote(name, safe="")}'

    async def stop(self):
        for w in list(self.open):
            w.close()
        if self.server:
            self.server.close()

    async def _serve(self, reader, writer):
        self.open.add(writer)
        try:
            while True:
                line = await asyncio.wait_for(reader.readline(), 30)
                if not line:
                    return
                asked_range = None
                while (header := await asyncio.wait_for(reader.readline(), 30)) not in (b'\r\n', b'\n', b''):
                    name, _, value = header.decode('latin-1').partition(':')
                    if name.strip().lower() == 'range':
                        asked_range = value.strip()
                parts = line.decode('latin-1').split()
                if len(parts) < 2:
                    return
                path = parts[1].split('/')
                row_id = path[2] if len(path) > 2 else ''
                self.heard.append(row_id)
                self.ranges.append((row_id, asked_range))
                row = self.rows.get(row_id)
                if row is None:
                    writer.write(b'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n')
                    await writer.drain()
                    continue
                if not await self._answer(row, writer, asked_range):
                    return
        except (asyncio.TimeoutError, ConnectionError, ssl.SSLError):
            return
        finally:
            self.open.discard(writer)
            await self._end(writer)

    @staticmethod
    async def _end(writer):
        """Ends a connection as a server does: its close_notify, then the TCP connection's end once every
        byte is out, without waiting long for the client's close_notify (a client may take the body as
        ended only at the TCP end, as libcurl on Wine's Schannel does)."""
        writer.close()
        try:
            await asyncio.wait_for(writer.wait_closed(), 0.5)
        except (asyncio.TimeoutError, ConnectionError, ssl.SSLError):
            # The socket's own transport under the TLS one: its close sends what it holds, then the FIN.
            socket_transport = getattr(getattr(writer.transport, '_ssl_protocol', None), '_transport', None)
            if socket_transport is not None:
                socket_transport.close()

    async def _answer(self, row, writer, asked_range=None):
        """Writes one answer; False when the connection is to end after it."""
        how = row.get('how', 'whole')
        body = row.get('body', b'')
        if how == 'cut-once':
            if not row.get('was_cut'):
                row['was_cut'] = True
                how = 'cut'
            elif asked_range and row['ranges'] != 'ignore':
                start = int(asked_range.removeprefix('bytes=').split('-')[0])
                if row['ranges'] == 'wrong':
                    start //= 2  # a part that does not start where the client stopped
                part = body[start:]
                writer.write((f'HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\n'
                              f'Content-Range: bytes {start}-{len(body) - 1}/{len(body)}\r\n'
                              f'Content-Length: {len(part)}\r\n\r\n').encode('latin-1'))
                writer.write(part)
                await writer.drain()
                return True
            else:
                how = 'whole'
        if how == 'relay':
            context = ssl.create_default_context(cafile=self.upstream_ca)

            def fetch():
                with urllib.request.urlopen(row['link'], context=context, timeout=30) as r:
                    return r.read()

            body = await asyncio.get_running_loop().run_in_executor(None, fetch)
            how = 'whole'
        if how == 'redirect':
            writer.write(f'HTTP/1.1 302 Found\r\nLocation: {row["location"]}\r\nContent-Length: 0\r\n\r\n'
                         .encode('latin-1'))
            await writer.drain()
            return True
        # unbounded and close announce no length: the body ends when the connection does.
        length = len(body) if how not in ('unbounded', 'close') else None
        head = 'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n'
        head += f'Content-Length: {length}\r\n' if length is not None else 'Connection: close\r\n'
        writer.write((head + '\r\n').encode('latin-1'))
        if how == 'whole' or how == 'overfill':
            writer.write(body)
            await writer.drain()
            return True
        if how == 'close':
            # The whole body with no length before it, then the end of the connection.
            writer.write(body)
            await writer.drain()
            return False
        if how == 'unbounded':
            # No length and no end: a peer that would fill the disk. The client must stop at its bound.
            chunk = b'\0' * 65536
            for _ in range(row.get('chunks', 160)):
                writer.write(chunk)
                await writer.drain()
            return False
        half = body[:len(body) // 2]
        writer.write(half)
        await writer.drain()
        if how == 'cut':
            # The connection ends with half of what the length announced.
            return False
        if how == 'hold':
            # Half, then the rest once the test lets it go: the download is under way meanwhile.
            await row['release'].wait()
            writer.write(body[len(half):])
            await writer.drain()
            return True
        # stall: the connection stays open and silent until the client gives up (bounded by the test).
        await asyncio.sleep(row.get('stall', 60))
        return False


class Relay:
    """A TCP relay between the client and the chat server, so the test can cut the client's connection."""

    def __init__(self, host, port):
        self.target = (host, int(port))
        self.pipes = set()

    async def start(self):
        self.server = await asyncio.start_server(self._accept, '127.0.0.1', 0)
        self.port = self.server.sockets[0].getsockname()[1]
        return self

    async def _accept(self, reader, writer):
        try:
            up_reader, up_writer = await asyncio.open_connection(*self.target)
        except OSError:
            writer.close()  # the server is gone: the client's connection ends as it would without us
            return
        self.pipes.update((writer, up_writer))

        async def pump(src, dst):
            try:
                while data := await src.read(65536):
                    dst.write(data)
                    await dst.drain()
            except (ConnectionError, OSError):
                pass
            finally:
                dst.close()

        await asyncio.gather(pump(reader, up_writer), pump(up_reader, writer))

    def cut(self):
        for w in list(self.pipes):
            transport = w.transport
            if transport is not None:
                transport.abort()
        self.pipes.clear()

    def stop(self):
        self.cut()
        self.server.close()
