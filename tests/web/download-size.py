#!/usr/bin/env python3
"""What a game's page downloads, gzipped (-9): download-size.py SITE [MAX_KB].

Counted per game, each file once: its page (GAME.html), every stylesheet
and script the page names (the page's own scripts, the touch layer, the
library's page script), the game's program (GAME.js and GAME.wasm, which
the page loads itself) and the service worker. Not
counted: the web app manifest and icons, which the browser fetches apart
(about 3 KB). Prints a table; with MAX_KB, fails when a game needs more.
"""
import gzip
import os
import re
import sys

KB = 1000
OWN = ('{}.html', '{}.js', '{}.wasm')
SERVICE_WORKER = 'sw.js'
# The files a page names: <script src> and <link rel=stylesheet href>.
NAMED = re.compile(r'<script[^>]*\ssrc="([^"]+)"|<link[^>]*rel="stylesheet"[^>]*\shref="([^"]+)"')


def named(page):
    with open(page, encoding='utf-8') as f:
        return sorted({a or b for a, b in NAMED.findall(f.read())})


def gzipped(path):
    with open(path, 'rb') as f:
        return len(gzip.compress(f.read(), compresslevel=9, mtime=0))


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit('usage: download-size.py SITE [MAX_KB]')
    site = sys.argv[1]
    limit = float(sys.argv[2]) if len(sys.argv) == 3 else None
    games = sorted(n[:-len('.wasm')] for n in os.listdir(site) if n.endswith('.wasm'))
    if not games:
        raise SystemExit(f'download-size: no game in {site}')
    over = []
    print('| game | total | wasm | js | page (html, its styles and scripts, sw.js) |')
    print('|---|---|---|---|---|')
    for game in games:
        own = {p.format(game): gzipped(os.path.join(site, p.format(game))) for p in OWN}
        files = named(os.path.join(site, game + '.html')) + [SERVICE_WORKER]
        shared = sum(gzipped(os.path.join(site, n)) for n in files if n not in own)
        total = sum(own.values()) + shared
        page = own[game + '.html'] + shared
        print(f'| {game} | {total / KB:.1f} KB | {own[game + ".wasm"] / KB:.1f} KB | '
              f'{own[game + ".js"] / KB:.1f} KB | {page / KB:.1f} KB |')
        if limit is not None and total > limit * KB:
            over.append(f'{game}: {total / KB:.1f} KB')
    if over:
        raise SystemExit(f'download-size: over {limit:g} KB: ' + ', '.join(over))


if __name__ == '__main__':
    main()
