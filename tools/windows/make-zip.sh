#!/usr/bin/env bash
# Makes the zip of the games for Windows from a Windows build tree:
#   make-zip.sh BUILD_DIR ZIP
# The .exe files (stripped), how to play, and the licence when there is one.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$1 ZIP=$2
STAGE=$(mktemp -d)/arcade-games
trap 'rm -rf "$(dirname "$STAGE")"' EXIT
mkdir -p "$STAGE"
for game in planetshot orbitchase gravwing softland; do
  x86_64-w64-mingw32-strip -o "$STAGE/$game.exe" "$BUILD/$game/$game.exe"
done
cp "$ROOT/dist/windows/how-to-play.txt" "$STAGE/"
if [ -f "$ROOT/LICENSE" ]; then
  cp "$ROOT/LICENSE" "$STAGE/LICENSE.txt"
else
  echo "make-zip: no LICENSE file at the top of the repository; the zip has none" >&2
fi
rm -f "$ZIP"
ZIP=$(cd "$(dirname "$ZIP")" && pwd)/$(basename "$ZIP")
(cd "$(dirname "$STAGE")" && cmake -E tar cf "$ZIP" --format=zip arcade-games)
