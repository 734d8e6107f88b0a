#!/usr/bin/env python3
"""Serves the built page on the loopback as a host should: each file's precompressed .br or .gz
(written beside it by the build) when the browser accepts that encoding, with its Content-Encoding,
the type of the plain file (game.wasm must be application/wasm for the browser to compile it while
it downloads) and Vary: Accept-Encoding; only files under the page's folder.

    scripts/serve-web.py [--port 8080] [--bind 127.0.0.1] DIR

It prints "serving DIR at URL" once it listens (with --port 0 the system picks the port) and one
line per request on stderr.
"""
import argparse
import email.utils
import http.server
import os
import posixpath
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
}
# Best first: brotli makes the smaller files; gzip is what every browser takes.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The codings an Accept-Encoding header allows (a q of 0 refuses one; * stands for the rest)."""
    allowed, refused, star = set(), set(), None
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        name = name.strip().lower()
        if not name:
            continue
        q = 1.0
        for p in params.split(';'):
            key, _, value = p.strip().partition('=')
            if key.strip().lower() == 'q':
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name == '*':
            star = q > 0
        elif q > 0:
            allowed.add(name)
        else:
            refused.add(name)
    return {c for c, _ in ENCODINGS if c in allowed or (star and c not in refused)}


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    server_version = 'satchel-serve'
    protocol_version = 'HTTP/1.1'

    def resolve(self):
        """The file a request names, or None for anything outside the folder or not a file."""
        raw = urllib.parse.urlsplit(self.path).path
        path = urllib.parse.unquote(raw, errors='strict')
        if '\0' in path or '\\' in path or not path.startswith('/'):
            return None
        parts = path.split('/')
        if any(p in ('..', '.') for p in parts):
            return None
        path = posixpath.normpath(path)
        if path == '/' or raw.endswith('/'):
            path = posixpath.join(path, 'index.html')
        file = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        # A symlink inside the folder that points out of it is outside too.
        if os.path.commonpath([file, self.root]) != self.root or not os.path.isfile(file):
            return None
        return file

    def refuse(self, code):
        body = f'{code} {self.responses[code][0]}\n'.encode()
        self.send_response(code)
        self.send_header('Content-Type', 'text/plain; charset=utf-8')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def do_GET(self):
        try:
            file = self.resolve()
        except UnicodeDecodeError:
            file = None
        if file is None:
            self.refuse(404)
            return
        encoding, served = None, file
        allowed = accepted(self.headers.get('Accept-Encoding'))
        for coding, suffix in ENCODINGS:
            if coding in allowed and os.path.isfile(file + suffix):
                encoding, served = coding, file + suffix
                break
        stat = os.stat(served)
        etag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{encoding or "identity"}"'
        # no-cache: the browser keeps the files but asks each time whether they changed, so a new
        # build reaches it at once; an unchanged file costs a 304.
        headers = {'Content-Type': TYPES.get(os.path.splitext(file)[1], 'application/octet-stream'),
                   'Cache-Control': 'no-cache', 'ETag': etag, 'Vary': 'Accept-Encoding',
                   'Last-Modified': email.utils.formatdate(stat.st_mtime, usegmt=True)}
        if encoding:
            headers['Content-Encoding'] = encoding
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            for k, v in headers.items():
                if k != 'Content-Type':
                    self.send_header(k, v)
            self.end_headers()
            return
        with open(served, 'rb') as f:
            self.send_response(200)
            for k, v in headers.items():
                self.send_header(k, v)
            self.send_header('Content-Length', str(stat.st_size))
            self.end_headers()
            if self.command != 'HEAD':
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)

    do_HEAD = do_GET

    def log_message(self, format, *args):
        sys.stderr.write('%s %s\n' % (self.address_string(), format % args))


def main():
    parser = argparse.ArgumentParser(description='Serves the built page with its precompressed files.')
    parser.add_argument('dir', help='the page folder (index.html, game.js, ...)')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--bind', default='127.0.0.1')
    args = parser.parse_args()
    root = os.path.realpath(args.dir)
    if not os.path.isfile(os.path.join(root, 'index.html')):
        sys.exit(f'error: {args.dir} has no index.html: build the page first (make web)')
    Handler.root = root
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    host, port = server.server_address[:2]
    print(f'serving {root} at http://{host}:{port}/ (Ctrl-C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
