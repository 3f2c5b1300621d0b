#!/usr/bin/env bash
# Makes the games' installer for Windows from a Windows build tree:
#   make-installer.sh BUILD_DIR OUT_DIR
# OUT_DIR/arcade-games-setup-VERSION.exe (NSIS, installer.nsi), holding
# what stage.sh lays out. The version is the build's (debian/changelog);
# the installer's icon is planetshot's. Prints the installer's path.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$(cd "$1" && pwd) OUT=$(mkdir -p "$2" && cd "$2" && pwd)
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] || { echo "make-installer: no version in $BUILD/CMakeCache.txt" >&2; exit 1; }
# Four numbers, as Windows' version information has them.
DOTTED=$VERSION
while [ "$(tr -cd . <<<"$DOTTED" | wc -c)" -lt 3 ]; do DOTTED=$DOTTED.0; done
COPYRIGHT=$(grep -m1 '^Copyright ' "$ROOT/LICENSE")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ROOT/packaging/windows/stage.sh" "$BUILD" "$WORK/stage"
# The games as games.txt lists them, each with its menu entry's Name, as
# the macro installer.nsi runs its install and remove steps over.
{
  echo '!macro GAMES DO'
  for game in $(cat "$ROOT/games.txt"); do
    title=$(awk -F= '$1 == "Name" { print substr($0, 6); exit }' "$ROOT/data/$game.desktop")
    [ -n "$title" ] || { echo "make-installer: no Name in data/$game.desktop" >&2; exit 1; }
    echo "  !insertmacro \${DO} $game \"$title\""
  done
  echo '!macroend'
} >"$WORK/games.nsh"
SETUP=$OUT/arcade-games-setup-$VERSION.exe
makensis -V2 -NOCD -DVERSION="$VERSION" -DVERSION_DOTTED="$DOTTED" -DSTAGE="$WORK/stage" \
  -DGAMES_NSH="$WORK/games.nsh" -DICON="$BUILD/planetshot/planetshot.ico" \
  -DCOPYRIGHT="$COPYRIGHT" -DOUTFILE="$SETUP" "$ROOT/packaging/windows/installer.nsi" >&2
echo "$SETUP"
