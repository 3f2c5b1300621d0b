#!/usr/bin/env bash
# A game under Wine with a stand-in ddraw.dll that refuses DirectDraw, as on
# a machine whose display driver offers none:
#   failure_test.sh LOADER SERVER PREFIX DDRAW_DLL BUILD_DIR
# On a desktop the game fits, it opens its window through the library's GDI
# driver instead, draws and ends on Esc with status 0 (planetshot). On a desktop smaller than its window neither driver can open
# it: each game shows the one-line report in a message box (read back: a
# window of its own, titled with the game's name, with the error icon in
# it), writes the same line on stderr, naming both drivers' reasons, and
# ends with status 1 once the box is dismissed.
set -uo pipefail
LOADER=$1 SERVER=$2 DDRAW=$4 BUILD=$5
export WINEPREFIX=$3 WINEDEBUG=-all
# The stand-in beside the program is taken before Wine's own.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d,ddraw=n"
WORK=$(mktemp -d)
xvfb= pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  "$SERVER" -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# screen WxH: a private Xvfb of that size (the previous one ended). The
# prefix's server is ended first: one left by an earlier test knows another
# display, or none, and a game it starts could open no window.
screen() {
  "$SERVER" -k 2>/dev/null
  "$SERVER" -w
  [ -n "$xvfb" ] && { kill "$xvfb"; wait "$xvfb" 2>/dev/null; }
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$WORK/display")
}
# start GAME: sets pid to the game from a folder of its own with the stand-in beside it.
start() {
  mkdir -p "$WORK/$1"
  cp "$BUILD/$1/$1.exe" "$DDRAW" "$WORK/$1/"
  "$LOADER" "$WORK/$1/$1.exe" 2>"$WORK/$1.stderr" &
  pid=$!
}
# window GAME MINW MAXW: the id of a visible window titled GAME between MINW
# and MAXW pixels wide, once there is one (60 s).
window() {
  local id w
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      w=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { print $2 }')
      [ "${w:-0}" -ge "$2" ] && [ "${w:-0}" -le "$3" ] && { echo "$id"; return; }
    done
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}
# Waits $1 s for the game's end: sets status to its exit status, or "hung".
ended() {
  for _ in $(seq $(($1 * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      return
    fi
    sleep 0.05
  done
  status=hung
}
# Share of a window's pixels that are not black, in percent, and whether
# Wine's red error icon is in it.
nonblack() { import -window "$1" "$WORK/w.png" && convert "$WORK/w.png" -threshold 1% -format '%[fx:int(100*mean)]' info:; }
has_error_icon() {
  import -window "$1" "$WORK/w.png" &&
    convert "$WORK/w.png" -fx '(r > 0.7 && g < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:int(w*h*mean)]' info:
}

screen 1024x768
for game in planetshot; do
  start $game
  id=$(window $game 640 800)
  if [ -z "$id" ]; then
    fail "$game: no window through GDI: $(cat "$WORK/$game.stderr")"; kill "$pid"; wait "$pid"; continue
  fi
  sleep 2
  shown=$(nonblack "$id")
  [ "${shown:-0}" -ge 1 ] || fail "$game: its window through GDI stays black"
  xdotool keydown Escape
  ended 10
  xdotool keyup Escape
  [ "$status" = 0 ] || fail "$game through GDI: status $status after Esc"
  [ "$status" = hung ] && { "$SERVER" -k; wait "$pid" 2>/dev/null; }
  echo "$game: DirectDraw refused, opened through GDI (${shown}% of the window drawn), status $status"
done

screen 640x400
for game in planetshot orbitchase gravwing softland; do
  start $game
  # The game's window shows, too small, before the box.
  id=$(window $game 200 600)
  if [ -z "$id" ]; then
    fail "$game: no message box; stderr: $(cat "$WORK/$game.stderr")"
    ended 10
  else
    sleep 1
    red=$(has_error_icon "$id")
    [ "${red:-0}" -ge 20 ] || fail "$game: its message box shows no error icon"
    [ "$(xdotool getwindowname "$id")" = "$game" ] || fail "$game: the box's title is not the game's name"
    # With no window manager the box may not have the keyboard yet: focus
    # it, and press again while it is still there.
    for _ in 1 2 3; do
      xdotool windowfocus "$id" 2>/dev/null
      sleep 0.3
      xdotool key Return
      ended 5
      [ "$status" != hung ] && break
      xwininfo -id "$id" >/dev/null 2>&1 || break
    done
  fi
  [ "$status" = 1 ] || fail "$game: status $status, expected 1"
  [ "$status" = hung ] && { "$SERVER" -k; wait "$pid" 2>/dev/null; }
  line=$(cat "$WORK/$game.stderr")
  [[ $line == "$game: cannot open the "*"window"*": DirectDraw: "*"; GDI: "* ]] && [ "$(wc -l <<<"$line")" = 1 ] ||
    fail "$game: stderr is not the one line naming both drivers: $line"
  grep -q DISPLAY <<<"$line" && fail "$game speaks of DISPLAY on Windows: $line"
  echo "$game: $line (status $status)"
done
exit $((fails > 0))
