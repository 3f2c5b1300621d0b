#!/usr/bin/env bash
# Lays out what the zip and the installer hand to players, from a Windows
# build tree:   stage.sh BUILD_DIR DIR
# The .exe files (stripped), how to play, and the licence when there is one;
# the text files with Windows' line ends (CRLF), so that every Notepad shows
# their lines.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$1 STAGE=$2
mkdir -p "$STAGE"
for game in $(cat "$ROOT/games.txt"); do
  x86_64-w64-mingw32-strip -o "$STAGE/$game.exe" "$BUILD/$game/$game.exe"
done
cp "$ROOT/data/windows/how-to-play.txt" "$STAGE/"
if [ -f "$ROOT/LICENSE" ]; then
  cp "$ROOT/LICENSE" "$STAGE/LICENSE.txt"
else
  echo "stage: no LICENSE file at the top of the repository; none is handed out" >&2
fi
for text in "$STAGE"/*.txt; do
  unix2dos --quiet "$text"
done
