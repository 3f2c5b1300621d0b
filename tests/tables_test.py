#!/usr/bin/env python3
"""Each game's table against its shape and the help texts that tell its
controls: tables_test.py ROOT.

A game's table, GAME/GAME.json, is the one home of its facts that more
than one place needs (the site's build, the touch layer, the tests, the
C++ through GAME/tests/table_test.cpp):
  window    {width, height}: the window the game opens, the page's canvas;
  controls  one row per control, in the order the help tells them, a
            column per way of playing, each "what: does" as the page's bar
            shows it (keyboard_mouse, touch), and how each help text names
            the control: manual (its .B line in data/GAME.6's CONTROLS),
            how_to_play (its lines in data/windows/how-to-play.txt, none
            for Esc, told there once for every game) and appstream (the
            <control>s of data/GAME.metainfo.xml's <recommends> it needs);
  touch     finger: what a finger on the game is ("pointer": the mouse
            pointer with its left button, or the KeyboardEvent.code of the
            key a tap presses); widgets: the game's own touch controls in
            layout order, a button {name, glyph, size (CSS px), key, place:
            "left" or "right"} or a stick {name, stick: the key of each
            way, place};
  text      the boxes of the game's text, [x0, y0, x1, y1] in its pixels,
            corners included, which no touch control may cover.
Checked here: that shape, the manual page's window and controls, the
Windows how-to-play's and AppStream's, each as the table has them.
"""
import json
import os
import re
import sys

MIN_TARGET = 44  # CSS px: a finger's least target
APPSTREAM_CONTROLS = {'keyboard', 'pointing', 'touch', 'gamepad'}
STICK_WAYS = {'up', 'down', 'left', 'right'}
LAYER_CONTROLS = {'End game', 'Fullscreen'}  # every game's, from the touch layer


def read(*parts):
    with open(os.path.join(*parts), encoding='utf-8') as f:
        return f.read()


def shape(game, t, fail):
    w, h = t['window']['width'], t['window']['height']
    if not (isinstance(w, int) and isinstance(h, int) and w > 0 and h > 0):
        fail(f'window {w}x{h}')
    for i, row in enumerate(t['controls']):
        for column in ('keyboard_mouse', 'touch', 'manual'):
            if not isinstance(row.get(column), str) or not row[column]:
                fail(f'controls[{i}] has no {column}')
        for column in ('how_to_play', 'appstream'):
            if not isinstance(row.get(column), list):
                fail(f'controls[{i}] has no list {column}')
        if not set(row.get('appstream', [])) <= APPSTREAM_CONTROLS:
            fail(f'controls[{i}]: appstream {row["appstream"]}')
    finger = t['touch']['finger']
    if not isinstance(finger, str) or not finger:
        fail('touch.finger is neither "pointer" nor a key')
    names = set()
    for i, wd in enumerate(t['touch']['widgets']):
        name = wd.get('name')
        if not name or name in names or name in LAYER_CONTROLS:
            fail(f'touch.widgets[{i}]: name {name!r} missing or taken')
        names.add(name)
        if wd.get('place') not in ('left', 'right'):
            fail(f'{name}: place {wd.get("place")!r}')
        if 'stick' in wd:
            if set(wd['stick']) != STICK_WAYS:
                fail(f'{name}: the stick\'s ways are {sorted(wd["stick"])}')
        elif not (wd.get('glyph') and wd.get('key') and isinstance(wd.get('size'), int)
                  and wd['size'] >= MIN_TARGET):
            fail(f'{name}: a button needs a glyph, a key and a size of {MIN_TARGET} or more')
    for box in t['text']:
        if not (len(box) == 4 and all(isinstance(v, int) for v in box)
                and 0 <= box[0] <= box[2] < w and 0 <= box[1] <= box[3] < h):
            fail(f'text box {box} is not a box inside the window')


def manual_controls(root, game):
    """The .B names of data/GAME.6's CONTROLS section, in order."""
    section = re.search(r'^\.SH CONTROLS\n(.*?)^\.SH ', read(root, 'data', game + '.6'), re.M | re.S)
    if not section:
        return None
    return re.findall(r'^\.TP\n\.B (.+)$', section.group(1), re.M)


def manual_window(root, game):
    """The window's size as data/GAME.6 tells it ("an 800\\(mu600 window")."""
    found = re.search(r'(\d+)\\\(mu(\d+)\s+window', read(root, 'data', game + '.6'))
    return found and [int(found.group(1)), int(found.group(2))]


def how_to_play_controls(root, game):
    """The controls' lines of the game's part of the Windows how-to-play:
    what comes before the dots (or two spaces) of each indented line."""
    text = read(root, 'data', 'windows', 'how-to-play.txt')
    part = re.search(rf'^{re.escape(game)}\n(.*?)(?:\n\n|\Z)', text, re.M | re.S)
    if not part:
        return None
    return [re.split(r' \.{2,} ?| {2,}', line.strip(), maxsplit=1)[0]
            for line in part.group(1).splitlines() if line.startswith('    ')]


def appstream_controls(root, game):
    recommends = re.search(r'<recommends>(.*?)</recommends>', read(root, 'data', game + '.metainfo.xml'), re.S)
    return set(re.findall(r'<control>(\w+)</control>', recommends.group(1))) if recommends else set()


def main():
    if len(sys.argv) != 2:
        raise SystemExit('usage: tables_test.py ROOT')
    root = sys.argv[1]
    problems = []
    for game in read(root, 'games.txt').split():
        fail = lambda what, game=game: problems.append(f'{game}: {what}')
        try:
            t = json.loads(read(root, game, game + '.json'))
            shape(game, t, fail)
        except (OSError, ValueError, KeyError, TypeError) as e:
            fail(f'{game}/{game}.json: {e!r}')
            continue
        rows = t['controls']
        told = {
            'data/' + game + '.6': (manual_controls(root, game), [r['manual'] for r in rows]),
            'data/windows/how-to-play.txt': (how_to_play_controls(root, game),
                                             [n for r in rows for n in r['how_to_play']]),
        }
        for where, (found, want) in told.items():
            if found != want:
                fail(f'{where} tells the controls {found}, the table {want}')
        window = [t['window']['width'], t['window']['height']]
        if manual_window(root, game) != window:
            fail(f'data/{game}.6 tells the window {manual_window(root, game)}, the table {window}')
        found, want = appstream_controls(root, game), {c for r in rows for c in r['appstream']}
        if found != want:
            fail(f'data/{game}.metainfo.xml recommends {sorted(found)}, the table {sorted(want)}')
    for p in problems:
        print(p)
    if problems:
        raise SystemExit(1)
    print('every table has its shape, and every help text tells its controls')


main()
