#!/usr/bin/env python3
"""Finishes the web edition in SITE from the page's sources in WEB:
index.html with each file's size (for its progress line) and without its
comment lines, the manifest,
sw.js whose cache name is a hash of every file it keeps (so that a new
build replaces the old cache), and pre-compressed copies beside the files
(.gz by gzip -9 -n; .br by brotli when it is installed) for the server.

usage: seal.py WEB SITE
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

# Fetched by the page before the demo starts, in this order.
PROGRAM = ['quorvex-data.js', 'quorvex.data', 'quorvex.js', 'quorvex.wasm']
# What the service worker keeps: everything a visit needs, offline too.
KEPT = ['index.html'] + PROGRAM + ['quorvex.webmanifest', 'favicon.ico', 'icon-192.png']
# Sent compressed where the visitor's browser takes it (PNGs are already).
COMPRESSED = ['index.html', 'sw.js', 'quorvex.webmanifest', 'favicon.ico'] + PROGRAM


def fail(message):
    print('seal.py: ' + message, file=sys.stderr)
    sys.exit(1)


def read(path):
    try:
        with open(path, 'rb') as f:
            return f.read()
    except OSError as e:
        fail(f'{path}: {e.strerror}')


def write(path, data):
    # Through a temporary file, so that a failure leaves the old file whole.
    temporary = path + '.part'
    with open(temporary, 'wb') as f:
        f.write(data)
    os.replace(temporary, path)


def fill(template, marker, value, path):
    if template.count(marker) != 1:
        fail(f'{path}: expected the marker {marker} once')
    return template.replace(marker, value)


def without_comment_lines(page, path):
    """The page without its lines that are comments alone (// ..., and /* ... */
    over one line or more): the visitor's browser has no use for them."""
    kept, in_comment = [], False
    for number, line in enumerate(page.split('\n'), 1):
        text = line.strip()
        if in_comment or text.startswith('/*'):
            if '*/' in text and not text.endswith('*/'):
                fail(f'{path}: line {number}: code after a comment on its line')
            in_comment = not text.endswith('*/')
            continue
        if not text.startswith('//'):
            kept.append(line)
    if in_comment:
        fail(f'{path}: a comment that does not end')
    return '\n'.join(kept)


def compress(path):
    data = read(path)
    tools = [('.gz', ['gzip', '-9', '-n', '-c'])]
    if shutil.which('brotli'):
        tools.append(('.br', ['brotli', '-q', '11', '-c']))
    elif os.path.exists(path + '.br'):
        os.remove(path + '.br')  # never a stale copy
    for suffix, command in tools:
        packed = subprocess.run(command + [path], check=True, stdout=subprocess.PIPE).stdout
        if len(packed) < len(data):
            write(path + suffix, packed)
        elif os.path.exists(path + suffix):
            os.remove(path + suffix)


def main():
    if len(sys.argv) != 3:
        fail('usage: seal.py WEB SITE')
    web, site = sys.argv[1], sys.argv[2]

    sizes = {name: len(read(os.path.join(site, name))) for name in PROGRAM}
    page = read(os.path.join(web, 'index.html')).decode()
    page = fill(page, '{/*sizes*/}', json.dumps(sizes, separators=(',', ':')), 'index.html')
    page = without_comment_lines(page, 'index.html')
    write(os.path.join(site, 'index.html'), page.encode())
    write(os.path.join(site, 'quorvex.webmanifest'), read(os.path.join(web, 'quorvex.webmanifest')))

    digest = hashlib.sha256()
    for name in KEPT:
        data = read(os.path.join(site, name))
        digest.update(f'{name}\0{len(data)}\0'.encode())
        digest.update(data)
    version = digest.hexdigest()[:16]
    # The page itself is kept under the folder's own address.
    urls = ['./' if name == 'index.html' else name for name in KEPT]
    worker = read(os.path.join(web, 'sw.js')).decode()
    worker = fill(worker, "'@version@'", json.dumps(version), 'sw.js')
    worker = fill(worker, "['@files@']", json.dumps(urls), 'sw.js')
    write(os.path.join(site, 'sw.js'), worker.encode())

    for name in COMPRESSED:
        compress(os.path.join(site, name))
    print(f'web edition sealed: version {version}')


if __name__ == '__main__':
    main()
