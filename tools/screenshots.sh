#!/usr/bin/env bash
# Makes the README's screenshots again: each game runs in a private Xvfb
# server, is played for a moment through scripted input, and its window is
# saved as docs/images/GAME.png.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/setup/linux.sh"
# shellcheck disable=SC2046
install_missing $(linux_packages build) xvfb xdotool imagemagick
BUILD_DIR=$ROOT/build/play
build_linux "$ROOT" "$BUILD_DIR" OFF
OUT=$ROOT/docs/images
mkdir -p "$OUT"

Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
export DISPLAY=:77
sleep 1

hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

shoot() {  # game width height script
  local game=$1 w=$2 h=$3 script=$4
  "$BUILD_DIR/$game/$game" & local pid=$!
  sleep 1
  $script
  import -window root -crop "${w}x${h}+0+0" +repage "$OUT/$game.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$OUT/$game.png"
}

play_planetshot() {
  xdotool mousemove 520 180
  for _ in 1 2 3; do
    xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.3
  done
  xdotool mousedown 1; sleep 0.5
}
play_orbitchase() { xdotool mousemove 320 240; sleep 4; }
play_gravwing() {
  xdotool mousemove 650 260
  xdotool keydown space; sleep 0.5; xdotool keyup space
}
play_softland() { hold Right 0.2; hold Up 0.6; sleep 0.2; }

shoot planetshot 800 600 play_planetshot
shoot orbitchase 640 480 play_orbitchase
# The wells often capture the ship at once: take the picture again (a new
# game, a new seed) until the red ship is at the centre of the view.
for _ in 1 2 3 4 5 6 7 8; do
  shoot gravwing 800 600 play_gravwing >/dev/null
  red=$(/usr/bin/convert "$OUT/gravwing.png" -crop 12x10+395+296 txt:- | grep -ci '#FF0000' || true)
  [ "$red" -ge 5 ] && break
  sleep 1.1
done
echo "$OUT/gravwing.png"
shoot softland 640 480 play_softland
