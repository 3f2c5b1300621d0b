#!/usr/bin/env bash
# A game under Wine ends, every time, once its window has been active:
#   ends_test.sh LOADER SERVER PREFIX EXE GAME MANAGER RUNS END...
# in a private Xvfb with MANAGER (openbox, or none) running, the game's
# window is given focus (a click through the manager, or X focus with none)
# and then ended RUNS times by each END: esc (held until the game ends, as
# softland's outcome screen takes a first press), close (the manager's close,
# as its title bar's button does) or own (the game's own end). Each run must
# end within END_LIMIT seconds of the end with status 0. Prints the slowest.
source "$(dirname "$0")/wine-session.sh" "$@"
shift 3
EXE=$1 GAME=$2 MANAGER=$3 RUNS=$4
shift 4
END_LIMIT=5       # seconds from the end to the process gone
# planetshot's clock and orbitchase's game last about 30 s; under Wine
# orbitchase runs one tick per frame, and on a busy machine its 901 ticks
# have taken up to twice that.
OWN_END_LIMIT=150
WINDOW_LIMIT=60   # Wine's first start in a prefix takes a while
DRAW_LIMIT=20     # seconds for a shown window to draw its first frame

start_xvfb 1024x768
[ "$MANAGER" = none ] || start_manager "$MANAGER"

# The X focus is on window $1.
focused() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; }
# The window manager holds window $1 the active one.
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Counts a failed run and ends what is left of it.
failed_run() {
  fail "$GAME $end run $run: $*"
  cat "$WORK/stderr"
  end_game
}

slowest=0
for end in "$@"; do
  for run in $(seq "$RUNS"); do
    start_game "$WORK/stderr" "$EXE"
    window=
    if ! wait_until "$WINDOW_LIMIT" eval 'window=$(visible_window "$GAME") || ! kill -0 "$game" 2>/dev/null' ||
      [ -z "$window" ]; then
      failed_run "no window"
      continue
    fi
    # Its first frame drawn: the game has set up its input and its close
    # and runs its loop.
    if ! wait_until "$DRAW_LIMIT" drawn "$window"; then
      failed_run "its window stays black"
      continue
    fi
    if [ "$MANAGER" != none ]; then
      # The click must make the window the active one: the end after focus
      # is what is tested.
      xdotool mousemove --window "$window" 200 200 click 1
      if ! wait_until 5 active "$window"; then
        failed_run "the click left window '$(xdotool getactivewindow 2>/dev/null || true)' active, not the game's $window"
        continue
      fi
    else
      xdotool windowfocus "$window"
    fi
    if ! wait_until 5 focused "$window"; then
      failed_run "the X focus stays on '$(xdotool getwindowfocus -f 2>/dev/null || true)', not on the game's $window"
      continue
    fi
    # Wine's own turn: the activation it makes of the X focus reaches the
    # game's window thread, which nothing outside the game shows (softland's
    # outcome screen stands still, so a moving picture cannot tell).
    sleep 0.5
    case $end in
    esc)
      xdotool keydown Escape; from=$(now_us); wait_end "$END_LIMIT"; xdotool keyup Escape ;;
    close)
      wmctrl -i -c "$window"; from=$(now_us); wait_end "$END_LIMIT" ;;
    own)
      # Counted from the focus: the game's own end has no moment of ours.
      from=$(now_us); wait_end "$OWN_END_LIMIT" ;;
    esac
    took=$(since "$from")
    if [ "$status" != 0 ]; then
      [ "$status" != hung ] || show_stacks "$EXE"
      failed_run "status $status (after ${took} s)"
      continue
    fi
    if [ "$end" = own ]; then
      echo "$GAME ended by itself ${took} s after the focus"
    elif [ "${took/./}" -gt "${slowest/./}" ]; then
      slowest=$took
    fi
    game=
  done
done
echo "$GAME under Wine ($MANAGER): $RUNS run(s) each of $*; slowest end ${slowest} s; $fails failure(s)"
exit $((fails > 0))
