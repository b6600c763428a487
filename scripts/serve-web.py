#!/usr/bin/env python3
"""Serves the web edition's folder on 127.0.0.1, as a web server should: the
pre-compressed copy of a file (FILE.br, else FILE.gz, as `make web` writes
them) to a browser that takes it, with Content-Encoding, the file's own
Content-Type (application/wasm for the program), Vary and an ETag made
from the bytes sent (a rebuild that makes the same bytes is not sent
again); every answer is revalidated (Cache-Control: no-cache), so a new
build is seen at once. Port 0 takes a free port; the address is the first line printed.

usage: serve-web.py FOLDER [PORT]
"""
import email.utils
import hashlib
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.ico': 'image/x-icon',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
}
# Best first.
ENCODINGS = [('br', '.br'), ('gzip', '.gz')]


# The ETag of each file sent, kept with the time and size it was hashed at:
# a file is hashed again only once it has changed.
_tags = {}
_tags_lock = threading.Lock()


def content_tag(path, stat):
    seen = (stat.st_mtime_ns, stat.st_size)
    with _tags_lock:
        kept = _tags.get(path)
    if kept and kept[0] == seen:
        return kept[1]
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 16), b''):
            digest.update(block)
    tag = '"%s"' % digest.hexdigest()[:32]
    with _tags_lock:
        _tags[path] = (seen, tag)
    return tag


def accepted(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    codings = set()
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        q = params.strip()
        if q.startswith('q=') and q[2:].strip() in ('0', '0.0', '0.00', '0.000'):
            continue
        if name:
            codings.add(name.strip().lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = 'quorvex-serve'
    protocol_version = 'HTTP/1.1'  # keep-alive: one connection for the page's files

    def send_head(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in path.split('/') if p]
        if any(p in ('.', '..') or '\\' in p or '\0' in p for p in parts):
            self.send_error(404)
            return None
        file = os.path.join(self.directory, *parts)
        if os.path.isdir(file):
            if not path.endswith('/'):
                self.send_response(301)
                self.send_header('Location', path + '/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return None
            file = os.path.join(file, 'index.html')
        if not os.path.isfile(file):
            self.send_error(404)
            return None

        original = os.stat(file)
        sent, coding = file, None
        codings = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in ENCODINGS:
            # Only a copy at least as new as the file: never a stale one.
            if name in codings and os.path.isfile(file + suffix) and \
                    os.stat(file + suffix).st_mtime_ns >= original.st_mtime_ns:
                sent, coding = file + suffix, name
                break
        sent_stat = os.stat(sent)
        size = sent_stat.st_size
        try:
            etag = content_tag(sent, sent_stat)
        except OSError:
            self.send_error(404)
            return None

        self.coding, self.body_bytes = coding, 0
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Cache-Control', 'no-cache')
            self.end_headers()
            return None
        try:
            f = open(sent, 'rb')
        except OSError:
            self.send_error(404)
            return None
        self.body_bytes = size if self.command == 'GET' else 0
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(file)[1], 'application/octet-stream'))
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_header('Content-Length', str(size))
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', email.utils.formatdate(original.st_mtime, usegmt=True))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return f

    def log_request(self, code='-', size='-'):
        # One line a request: what was asked, the answer, the bytes of its body and their coding.
        sent = getattr(self, 'body_bytes', 0) if str(code) == '200' else 0
        coding = getattr(self, 'coding', None) or 'identity'
        self.log_message('"%s" %s %d %s', self.requestline, code, sent, coding)


def main():
    if len(sys.argv) not in (2, 3):
        print('usage: serve-web.py FOLDER [PORT]', file=sys.stderr)
        return 2
    folder = os.path.realpath(sys.argv[1])
    if not os.path.isdir(folder):
        print(f'serve-web.py: {sys.argv[1]}: no such folder', file=sys.stderr)
        return 1
    try:
        port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
        if not 0 <= port <= 65535:
            raise ValueError
    except ValueError:
        print(f'serve-web.py: {sys.argv[2]}: not a port number', file=sys.stderr)
        return 2

    def handler(*args, **kwargs):
        return Handler(*args, directory=folder, **kwargs)

    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    except OSError as e:
        print(f'serve-web.py: 127.0.0.1:{port}: {e.strerror}', file=sys.stderr)
        return 1
    print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
