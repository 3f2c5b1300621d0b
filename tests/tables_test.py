#!/usr/bin/env python3
"""Each game's table against its shape and the help texts that tell its
controls: tables_test.py ROOT.

A game's table, GAME/GAME.json, is the one home of its facts that more
than one place needs (the site's build, the touch layer, the tests, the
C++ through GAME/tests/table_test.cpp):
  window    {width, height}: the window the game opens, the page's canvas;
  controls  one row per control, in the order the help tells them, a
            column per way of playing, each "what: does" as the page's bar
            shows it (keyboard_mouse, touch, gamepad), and how each help
            text names the control: manual (its .B line in data/GAME.6's
            CONTROLS), manual_gamepad (the .B lines of the pad's entries
            there, after the paragraph that opens them), how_to_play and
            how_to_play_gamepad (its lines in data/windows/how-to-play.txt,
            the pad's under "With a gamepad:"; none for Esc, told there
            once for every game) and appstream (the <control>s of
            data/GAME.metainfo.xml's <recommends> that play it);
  touch     finger: what a finger on the game is ("pointer": the mouse
            pointer with its left button, or the KeyboardEvent.code of the
            key a tap presses); widgets: the game's own touch controls in
            layout order, a button {name, glyph, size (CSS px), key, place:
            "left" or "right"} or a stick {name, stick: the key of each
            way, place};
  gamepad   what a pad gives the game: press, a list of {pad: the pad's
            controls, key: the KeyboardEvent.code of the key they press, or
            "left_button"}; pointer {aim: "none", or "around" (the pointer
            placed reach px from the player the way the stick points) or
            "steered" (moved at up to speed px a second), stick: "left",
            "right" or "either"};
  text      the boxes of the game's text, [x0, y0, x1, y1] in its pixels,
            corners included, which no touch control may cover.
Checked here: that shape, the manual page's window and controls, the
Windows how-to-play's and AppStream's, each as the table has them; and
that the pad's controls the manual names are the ones its mapping uses,
as the page's gamepad line names them.
"""
import json
import os
import re
import sys

MIN_TARGET = 44  # CSS px: a finger's least target
APPSTREAM_CONTROLS = {'keyboard', 'pointing', 'touch', 'gamepad'}
STICK_WAYS = {'up', 'down', 'left', 'right'}
LAYER_CONTROLS = {'End game', 'Fullscreen'}  # every game's, from the touch layer

# A pad's controls as a mapping names them: its buttons and triggers
# (left_stick and right_stick are the sticks' clicks), and each stick's ways.
PAD_BUTTONS = {'a', 'b', 'x', 'y', 'back', 'guide', 'start', 'left_stick', 'right_stick',
               'left_shoulder', 'right_shoulder', 'dpad_up', 'dpad_down', 'dpad_left',
               'dpad_right', 'left_trigger', 'right_trigger'}
STICK_WAYS_OF = {side: {f'{side}_stick_{way}' for way in STICK_WAYS} for side in ('left', 'right')}
STICK_WAYS_OF['either'] = STICK_WAYS_OF['left'] | STICK_WAYS_OF['right']
PAD_CONTROLS = PAD_BUTTONS | STICK_WAYS_OF['either']
PAD_KEY = re.compile(r'(Key[A-Z]|Arrow(Up|Down|Left|Right)|Space|Escape|left_button)')
PAD_AIMS = {'none': set(), 'around': {'stick', 'reach'}, 'steered': {'stick', 'speed'}}
# The words a help text names a pad's controls with, and the controls each
# may mean ("any button": every button and trigger); a label joins them
# with "," and "or".
PAD_WORDS = {
    **{name: {name} for name in ('a', 'b', 'x', 'y', 'back', 'guide', 'start')},
    'left stick': STICK_WAYS_OF['left'], 'right stick': STICK_WAYS_OF['right'],
    'either stick': STICK_WAYS_OF['either'],
    'd-pad': {f'dpad_{way}' for way in STICK_WAYS},
    **{way: {f'dpad_{way}', f'left_stick_{way}', f'right_stick_{way}'} for way in STICK_WAYS},
    'left trigger': {'left_trigger'}, 'right trigger': {'right_trigger'},
    'triggers': {'left_trigger', 'right_trigger'},
    'left shoulder': {'left_shoulder'}, 'right shoulder': {'right_shoulder'},
    'shoulders': {'left_shoulder', 'right_shoulder'},
    'any button': PAD_BUTTONS,
}


def read(*parts):
    with open(os.path.join(*parts), encoding='utf-8') as f:
        return f.read()


def shape(game, t, fail):
    w, h = t['window']['width'], t['window']['height']
    if not (isinstance(w, int) and isinstance(h, int) and w > 0 and h > 0):
        fail(f'window {w}x{h}')
    for i, row in enumerate(t['controls']):
        for column in ('keyboard_mouse', 'touch', 'gamepad', 'manual'):
            if not isinstance(row.get(column), str) or not row[column]:
                fail(f'controls[{i}] has no {column}')
        for column in ('manual_gamepad', 'how_to_play', 'how_to_play_gamepad', 'appstream'):
            if not (isinstance(row.get(column), list)
                    and all(isinstance(v, str) and v for v in row[column])):
                fail(f'controls[{i}] has no list {column}')
        if not set(row.get('appstream', [])) <= APPSTREAM_CONTROLS:
            fail(f'controls[{i}]: appstream {row["appstream"]}')
        if row.get('manual_gamepad') and row.get('appstream') and 'gamepad' not in row['appstream']:
            fail(f'controls[{i}]: a pad plays it, but its appstream {row["appstream"]} lacks gamepad')
        for label in row.get('manual_gamepad', []):
            if label.lower() not in str(row.get('gamepad')).lower():
                fail(f'controls[{i}]: the gamepad line {row.get("gamepad")!r} does not name {label!r}')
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
    pad_shape(t['gamepad'], fail)
    for box in t['text']:
        if not (len(box) == 4 and all(isinstance(v, int) for v in box)
                and 0 <= box[0] <= box[2] < w and 0 <= box[1] <= box[3] < h):
            fail(f'text box {box} is not a box inside the window')


def pad_shape(pad, fail):
    """The gamepad part: known controls, each pressing one key; a pointer
    with what its aim needs; and a way to end the game."""
    bound = set()
    for i, press in enumerate(pad['press']):
        controls, key = press.get('pad'), press.get('key')
        if not (isinstance(controls, list) and controls):
            fail(f'gamepad.press[{i}] has no list pad')
            continue
        for c in controls:
            if c not in PAD_CONTROLS:
                fail(f'gamepad.press[{i}]: no pad control {c!r}')
            elif c in bound:
                fail(f'gamepad.press[{i}]: {c} presses two keys')
            bound.add(c)
        if not (isinstance(key, str) and PAD_KEY.fullmatch(key)):
            fail(f'gamepad.press[{i}]: {key!r} is neither a key\'s code nor left_button')
    if 'Escape' not in [press.get('key') for press in pad['press']]:
        fail('gamepad: no pad control presses Escape, so a pad alone cannot quit')
    pointer = pad['pointer']
    aim = pointer.get('aim')
    if aim not in PAD_AIMS:
        fail(f'gamepad.pointer: aim {aim!r}')
        return
    if set(pointer) - {'aim'} != PAD_AIMS[aim]:
        fail(f'gamepad.pointer: aim {aim} takes {sorted(PAD_AIMS[aim])}, not {sorted(set(pointer) - {"aim"})}')
        return
    if aim == 'none':
        return
    stick = pointer['stick']
    if stick not in STICK_WAYS_OF:
        fail(f'gamepad.pointer: stick {stick!r}')
        return
    for number in PAD_AIMS[aim] - {'stick'}:
        if not (isinstance(pointer[number], int) and pointer[number] > 0):
            fail(f'gamepad.pointer: {number} {pointer[number]!r} is not a whole number above 0')
    if STICK_WAYS_OF[stick] & bound:
        fail(f'gamepad: the {stick} stick aims and presses {sorted(STICK_WAYS_OF[stick] & bound)}')


def pad_used(pad):
    """The pad's controls the mapping gives the game something for."""
    used = {c for press in pad['press'] for c in press['pad']}
    if pad['pointer']['aim'] != 'none':
        used |= STICK_WAYS_OF[pad['pointer']['stick']]
    return used


def pad_named(labels, used, fail):
    """The controls of `used` that `labels` name; a word unknown, or naming
    none of them, fails."""
    named = set()
    for label in labels:
        for word in re.split(r',\s*|\s+or\s+', label.lower()):
            if word not in PAD_WORDS:
                fail(f'the pad\'s label {label!r}: no pad control {word!r}')
            elif not PAD_WORDS[word] & used:
                fail(f'the pad\'s label {label!r} names {word!r}, which the mapping does not use')
            else:
                named |= PAD_WORDS[word] & used
    return named


def manual_controls(root, game):
    """The .B names of data/GAME.6's CONTROLS section, in order: the keys'
    and the mouse's, then the pad's, after the paragraph (.PP) that opens
    them."""
    section = re.search(r'^\.SH CONTROLS\n(.*?)^\.SH ', read(root, 'data', game + '.6'), re.M | re.S)
    if not section:
        return None, None
    keys, _, pad = section.group(1).partition('.PP\n')
    entries = lambda part: re.findall(r'^\.TP\n\.B (.+)$', part, re.M)
    return entries(keys), entries(pad)


def manual_window(root, game):
    """The window's size as data/GAME.6 tells it ("an 800\\(mu600 window")."""
    found = re.search(r'(\d+)\\\(mu(\d+)\s+window', read(root, 'data', game + '.6'))
    return found and [int(found.group(1)), int(found.group(2))]


def how_to_play_controls(root, game):
    """The controls' lines of the game's part of the Windows how-to-play:
    what comes before the dots (or two spaces) of each indented line; the
    keys' and the mouse's, then the pad's, after "With a gamepad:"."""
    text = read(root, 'data', 'windows', 'how-to-play.txt')
    part = re.search(rf'^{re.escape(game)}\n(.*?)(?:\n\n|\Z)', text, re.M | re.S)
    if not part:
        return None, None
    keys, _, pad = part.group(1).partition('\n  With a gamepad:\n')
    names = lambda lines: [re.split(r' \.{2,} ?| {2,}', line.strip(), maxsplit=1)[0]
                           for line in lines.splitlines() if line.startswith('    ')]
    return names(keys), names(pad)


def appstream_controls(root, game):
    recommends = re.search(r'<recommends>(.*?)</recommends>', read(root, 'data', game + '.metainfo.xml'), re.S)
    return set(re.findall(r'<control>(\w+)</control>', recommends.group(1))) if recommends else set()


def told(root, game, t, fail):
    """The help texts against the table: each names the controls its
    columns say, in order, and the pad's labels the controls its mapping
    uses."""
    rows = t['controls']
    manual_keys, manual_pad = manual_controls(root, game)
    how_keys, how_pad = how_to_play_controls(root, game)
    texts = {
        'data/' + game + '.6': (manual_keys, [r['manual'] for r in rows]),
        'data/' + game + '.6\'s pad': (manual_pad, [n for r in rows for n in r['manual_gamepad']]),
        'data/windows/how-to-play.txt': (how_keys, [n for r in rows for n in r['how_to_play']]),
        'data/windows/how-to-play.txt\'s pad': (how_pad,
                                                [n for r in rows for n in r['how_to_play_gamepad']]),
    }
    for where, (found, want) in texts.items():
        if found != want:
            fail(f'{where} tells the controls {found}, the table {want}')
    used = pad_used(t['gamepad'])
    untold = used - pad_named([n for r in rows for n in r['manual_gamepad']], used, fail)
    if untold:
        fail(f'the mapping uses {sorted(untold)}, which no manual_gamepad label names')
    window = [t['window']['width'], t['window']['height']]
    if manual_window(root, game) != window:
        fail(f'data/{game}.6 tells the window {manual_window(root, game)}, the table {window}')
    found, want = appstream_controls(root, game), {c for r in rows for c in r['appstream']}
    if found != want:
        fail(f'data/{game}.metainfo.xml recommends {sorted(found)}, the table {sorted(want)}')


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
            told(root, game, t, fail)
        except (OSError, ValueError, KeyError, TypeError) as e:
            fail(f'{game}/{game}.json or its help texts: {e!r}')
    for p in problems:
        print(p)
    if problems:
        raise SystemExit(1)
    print('every table has its shape, and every help text tells its controls')


main()
