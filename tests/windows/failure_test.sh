#!/usr/bin/env bash
# A game under Wine with a stand-in ddraw.dll that refuses DirectDraw, as on
# a machine whose display driver offers none:
#   failure_test.sh LOADER SERVER PREFIX BUILD_DIR DDRAW_DLL GAMES_LIST (games.txt)
# On a desktop the game fits, it opens its window through the library's GDI
# driver instead, draws and ends on Esc with status 0 (planetshot). On a
# desktop smaller than its window neither driver can open it: each game
# shows the one-line report in a message box (read back: a window of its
# own, titled with the game's name, with the error icon in it), writes the
# same line on stderr, naming both drivers' reasons, and ends with status 1
# once the box is dismissed.
source "$(dirname "$0")/wine-session.sh" "$@"
BUILD=$4 DDRAW=$5 GAMES=$(cat "$6")
# The stand-in beside the program is taken before Wine's own.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES,ddraw=n"
SHOW_LIMIT=20   # seconds for a shown window to be drawn

# start GAME: the game under Wine from a folder of its own with the
# stand-in beside it.
start() {
  mkdir -p "$WORK/$1"
  cp "$BUILD/$1/$1.exe" "$DDRAW" "$WORK/$1/"
  start_game "$WORK/$1.stderr" "$WORK/$1/$1.exe"
}
# sized_window GAME MINW MAXW: prints a visible window titled GAME between
# MINW and MAXW pixels wide, and fails while there is none.
sized_window() {
  local id w
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
    w=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { print $2 }') || true
    [ "${w:-0}" -ge "$2" ] && [ "${w:-0}" -le "$3" ] && { echo "$id"; return; }
  done
  return 1
}
# window GAME MINW MAXW: sets id to such a window once there is one (60 s),
# or to nothing should the game end first.
window() {
  id= sought=("$@")
  wait_until 60 eval 'id=$(sized_window "${sought[@]}") || ! kill -0 "$game" 2>/dev/null' || true
}
# Share of window $1's pixels that are not black, in percent, in shown.
nonblack() {
  shown=$(import -window "$1" "$WORK/w.png" 2>/dev/null &&
    convert "$WORK/w.png" -threshold 1% -format '%[fx:int(100*mean)]' info:) || shown=0
}
# Count of Wine's red error icon's pixels in window $1, in red.
error_icon() {
  red=$(import -window "$1" "$WORK/w.png" 2>/dev/null &&
    convert "$WORK/w.png" -fx '(r > 0.7 && g < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:int(w*h*mean)]' info:) ||
    red=0
}
focused() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; }

start_xvfb 1024x768
for name in planetshot; do
  start $name
  window $name 640 800
  if [ -z "$id" ]; then
    fail "$name: no window through GDI: $(cat "$WORK/$name.stderr")"; end_game; continue
  fi
  wait_until "$SHOW_LIMIT" eval 'nonblack "$id"; [ "$shown" -ge 1 ]' ||
    fail "$name: its window through GDI stays black"
  xdotool keydown Escape
  wait_end 10
  xdotool keyup Escape
  [ "$status" = 0 ] || fail "$name through GDI: status $status after Esc"
  [ "$status" != hung ] || end_game
  echo "$name: DirectDraw refused, opened through GDI (${shown}% of the window drawn), status $status"
done

start_xvfb 640x400
for name in $GAMES; do
  start $name
  # The game's window shows, too small, before the box.
  window $name 200 600
  if [ -z "$id" ]; then
    fail "$name: no message box; stderr: $(cat "$WORK/$name.stderr")"
    wait_end 10
  else
    wait_until "$SHOW_LIMIT" eval 'error_icon "$id"; [ "$red" -ge 20 ]' ||
      fail "$name: its message box shows no error icon"
    [ "$(xdotool getwindowname "$id" || true)" = "$name" ] || fail "$name: the box's title is not the game's name"
    # With no window manager the box may not have the keyboard yet: focus
    # it, and press again while it is still there.
    for _ in 1 2 3; do
      xdotool windowfocus "$id" 2>/dev/null || true
      wait_until 5 focused "$id" || true
      xdotool key Return
      wait_end 5
      [ "$status" = hung ] || break
      xwininfo -id "$id" >/dev/null 2>&1 || break
    done
  fi
  [ "$status" = 1 ] || fail "$name: status $status, expected 1"
  [ "$status" != hung ] || end_game
  line=$(cat "$WORK/$name.stderr")
  [[ $line == "$name: cannot open the "*"window"*": DirectDraw: "*"; GDI: "* ]] && [ "$(wc -l <<<"$line")" = 1 ] ||
    fail "$name: stderr is not the one line naming both drivers: $line"
  ! grep -q DISPLAY <<<"$line" || fail "$name speaks of DISPLAY on Windows: $line"
  echo "$name: $line (status $status)"
done
exit $((fails > 0))
