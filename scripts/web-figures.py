#!/usr/bin/env python3
"""The byte figures of a built web edition (SITE, as `make web` leaves it):
what a first visit fetches before the first picture, as the files are and as
the server sends them (brotli, gzip), and the whole first visit. Prints them
as a Markdown table; with --update DOC, writes the table into DOC between its
"<!-- web-figures -->" and "<!-- /web-figures -->" lines instead.

usage: web-figures.py SITE [--update DOC]
"""
import os
import sys

# Fetched before the first picture, in the order the page names them.
FIRST_PICTURE = ['index.html', 'quorvex.js', 'quorvex.wasm', 'quorvex-data.js', 'quorvex.data']
# The rest of a first visit: the worker, the manifest and the icons it shows.
REST_OF_VISIT = ['sw.js', 'quorvex.webmanifest', 'favicon.ico', 'icon-192.png']
BEGIN, END = '<!-- web-figures -->', '<!-- /web-figures -->'


def fail(message):
    print('web-figures.py: ' + message, file=sys.stderr)
    sys.exit(1)


def sent(site, name, suffix):
    """Bytes sent for NAME with the coding of SUFFIX (the file itself where no copy is smaller)."""
    path = os.path.join(site, name)
    try:
        size = os.path.getsize(path)
    except OSError as e:
        fail(f'{path}: {e.strerror}')
    copy = path + suffix
    return os.path.getsize(copy) if suffix and os.path.isfile(copy) else size


def figure(n):
    return f'{n:,}'.replace(',', ' ')


def rows(site):
    plain = [sent(site, f, '') for f in FIRST_PICTURE]
    br = [sent(site, f, '.br') for f in FIRST_PICTURE]
    gz = [sent(site, f, '.gz') for f in FIRST_PICTURE]
    visit = sum(br) + sum(sent(site, f, '.br') for f in REST_OF_VISIT)
    names = ' + '.join(f'`{f}`' if f != 'index.html' else 'page' for f in FIRST_PICTURE)
    return [
        '| bytes | figure |',
        '| --- | --- |',
        f'| before the first picture: {names} | {figure(sum(plain))} bytes; sent as brotli {figure(sum(br))} '
        f'({" + ".join(figure(n) for n in br)}), as gzip {figure(sum(gz))} |',
        f'| the whole first visit, brotli: those, the service worker, the manifest, the favicon and the 192-pixel '
        f'icon | {figure(visit)} bytes in {len(FIRST_PICTURE) + len(REST_OF_VISIT)} answers |',
    ]


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != '--update'):
        fail('usage: web-figures.py SITE [--update DOC]')
    lines = rows(args[0])
    if len(args) == 1:
        print('\n'.join(lines))
        return
    doc = args[2]
    try:
        with open(doc, encoding='utf-8') as f:
            text = f.read()
    except OSError as e:
        fail(f'{doc}: {e.strerror}')
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        fail(f'{doc}: expected one {BEGIN} line, then one {END} line')
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    updated = head + BEGIN + '\n' + '\n'.join(lines) + '\n' + END + tail
    # Through a temporary file: a failed write leaves the old document whole.
    temporary = doc + '.part'
    with open(temporary, 'w', encoding='utf-8') as f:
        f.write(updated)
    os.replace(temporary, doc)


if __name__ == '__main__':
    main()
