#!/usr/bin/env python3
"""Makes the web folder: make-site.py ROOT GAMES_BUILD ALLEGRO_PREFIX OUT.

The index (each game's screenshots, on a desktop and on a phone, one line
and controls), a page per game with its program (GAME.js, GAME.wasm), the library's page
glue, the touch layer (touch.js, made of the parts in platform/web/page/touch/),
a web app manifest per game with icons rendered from data/GAME.svg,
and the service worker with the list of every file, for offline play.
Each game's window size, controls' help (keyboard and mouse, touch, gamepad)
and touch play come from its table,
GAME/GAME.json. Every script is minified (Debian's terser: compressed, local
names shortened; the names the scripts share stay).
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

ROOT, BUILD, ALLEGRO, OUT = sys.argv[1:5]
WEB = os.path.join(ROOT, 'platform', 'web', 'page')
ICON_SIZES = (192, 512)
# The touch layer's parts, in the order touch.js runs them.
TOUCH_PARTS = ('input.js', 'widgets.js', 'layout.js', 'mode.js')
BACKGROUND = '#111111'


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def write(name, text):
    with open(os.path.join(OUT, name), 'w', encoding='utf-8') as f:
        f.write(text)


def fill(template, values):
    for key, value in values.items():
        template = template.replace('@' + key + '@', value)
    return template


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')


def minify(name):
    path = os.path.join(OUT, name)
    env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
    subprocess.run(['terser', path, '--compress', '--mangle', '--output', path], check=True, env=env)


def desktop_entry(game, key):
    for line in read(os.path.join(ROOT, 'data', game + '.desktop')).splitlines():
        if line.startswith(key + '='):
            return line[len(key) + 1:]
    raise SystemExit(f'make-site: no {key}= in data/{game}.desktop')


def manifest(name, description, start, icons):
    return json.dumps({
        'name': name, 'short_name': name, 'description': description,
        'start_url': start, 'scope': './', 'display': 'fullscreen', 'orientation': 'landscape',
        'background_color': BACKGROUND, 'theme_color': BACKGROUND,
        'icons': [{'src': f'icons/{icon}-{s}.png', 'sizes': f'{s}x{s}', 'type': 'image/png'}
                  for icon in icons for s in ICON_SIZES],
    }, indent=2) + '\n'


def help_line(table, column):
    """The controls' help of one column of the table, as one line."""
    return ' · '.join(row[column] for row in table['controls'] if column in row)


def touch_table(table):
    """What the touch layer reads of the table, as JSON inside the page."""
    touch = {'finger': table['touch']['finger'], 'widgets': table['touch']['widgets'],
             'text': table['text']}
    return json.dumps(touch, ensure_ascii=False, separators=(',', ':')).replace('</', '<\\/')


shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(os.path.join(OUT, 'icons'))
# The games as games.txt lists them, each with its table.
games = read(os.path.join(ROOT, 'games.txt')).split()
cards = []
for game in games:
    path = os.path.join(ROOT, game, game + '.json')
    if not os.path.exists(path):
        sys.exit(f'make-site: no table {game}/{game}.json')
    table = json.loads(read(path))
    values = {'GAME': game, 'TITLE': escape(desktop_entry(game, 'Name')),
              'COMMENT': escape(desktop_entry(game, 'Comment')),
              'WIDTH': str(table['window']['width']), 'HEIGHT': str(table['window']['height']),
              'CONTROLS': escape(help_line(table, 'keyboard_mouse')),
              'TOUCH': escape(help_line(table, 'touch')), 'PAD': escape(help_line(table, 'gamepad')),
              'TOUCH_TABLE': touch_table(table)}
    for suffix in ('.js', '.wasm'):
        shutil.copy(os.path.join(BUILD, game, game + suffix), OUT)
    for picture in (game + '.png', 'phone-' + game + '.png'):
        shutil.copy(os.path.join(ROOT, 'docs', 'images', picture), OUT)
    for size in ICON_SIZES:
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o',
                        os.path.join(OUT, 'icons', f'{game}-{size}.png'),
                        os.path.join(ROOT, 'data', game + '.svg')], check=True)
    write(game + '.html', fill(read(os.path.join(WEB, 'game.html')), values))
    write(game + '.webmanifest', manifest(desktop_entry(game, 'Name'),
                                          desktop_entry(game, 'Comment'), game + '.html', [game]))
    cards.append(fill(read(os.path.join(WEB, 'game-card.html')), values))

write('index.html', fill(read(os.path.join(WEB, 'index.html')), {'GAMES': ''.join(cards)}))
write('arcade.webmanifest', manifest('Arcade', 'Four small arcade games', 'index.html',
                                     games))
for name in ('page.js', 'style.css'):
    shutil.copy(os.path.join(WEB, name), OUT)
# The touch layer's parts in one script, sharing one scope of their own.
write('touch.js', "'use strict';\n(function () {\n" +
      ''.join(read(os.path.join(WEB, 'touch', part)) for part in TOUCH_PARTS) + '})();\n')
shutil.copy(os.path.join(ALLEGRO, 'share', 'allegro-web.js'), OUT)

for name in os.listdir(OUT):
    if name.endswith('.js'):
        minify(name)

# Every file, and a version that changes with any of them, so that a new
# folder replaces what a browser kept of the old one.
files = sorted(os.path.relpath(os.path.join(d, f), OUT)
               for d, _, names in os.walk(OUT) for f in names)
digest = hashlib.sha256()
for name in files:
    digest.update(name.encode())
    with open(os.path.join(OUT, name), 'rb') as f:
        digest.update(f.read())
listed = ['./'] + files + ['sw.js']
write('sw.js', fill(read(os.path.join(WEB, 'sw.js')),
                    {'VERSION': digest.hexdigest()[:16],
                     'FILES': ', '.join(json.dumps(f) for f in listed)}))
minify('sw.js')
