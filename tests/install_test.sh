#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs:
# each game on the PATH, a valid menu entry under Games naming the window's
# class, its icons (the SVG and the PNGs rendered from it), its AppStream
# metadata and its manual page in section 6.
# Usage: install_test.sh BUILD_DIR GAMES_LIST (games.txt)
set -euo pipefail
build=$1 games=$2
# The menu entries are checked with desktop-file-utils' own validator: a
# machine without it fails here rather than pass unchecked.
command -v desktop-file-validate >/dev/null || {
  echo "desktop-file-validate is missing (package desktop-file-utils)"; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for game in $(cat "$games"); do
  for f in bin/$game share/applications/$game.desktop \
           share/icons/hicolor/scalable/apps/$game.svg share/man/man6/$game.6 \
           share/metainfo/invalid.arcade_games.$game.metainfo.xml \
           share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/$game.png; do
    [ -e "$prefix/$f" ] || { echo "missing: $f"; status=1; }
  done
  [ -x "$prefix/bin/$game" ] || { echo "not executable: bin/$game"; status=1; }
  desktop=$prefix/share/applications/$game.desktop
  grep -qx "Exec=$game" "$desktop" || { echo "$game.desktop: wrong Exec"; status=1; }
  grep -q "^Categories=.*Game;" "$desktop" || { echo "$game.desktop: not under Games"; status=1; }
  grep -qx "StartupWMClass=$game" "$desktop" || { echo "$game.desktop: wrong window class"; status=1; }
  desktop-file-validate "$desktop" || status=1
  # The manual page renders without warnings and says how the game ends.
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/$game.6" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "$game.6: $out"; status=1; }
  grep -q "EXIT STATUS" "$prefix/share/man/man6/$game.6" || { echo "$game.6: no exit status"; status=1; }
done
exit $status
