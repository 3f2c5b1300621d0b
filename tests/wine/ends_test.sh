#!/usr/bin/env bash
# A game under Wine ends, every time, once its window has been active:
#   ends_test.sh LOADER SERVER PREFIX EXE GAME MANAGER RUNS END...
# in a private Xvfb with MANAGER (openbox, or none) running, the game's
# window is given focus (a click through the manager, or X focus with none)
# and then ended RUNS times by each END: esc (held until the game ends, as
# softland's outcome screen takes a first press), close (the manager's close,
# as its title bar's button does) or own (the game's own end). Each run must
# end within END_LIMIT seconds of the end with status 0. Prints the slowest.
set -uo pipefail
LOADER=$1 SERVER=$2 EXE=$4 GAME=$5 MANAGER=$6 RUNS=$7
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
shift 7
END_LIMIT=5       # seconds from the end to the process gone
# planetshot's clock and orbitchase's game last about 30 s; under Wine
# orbitchase runs one tick per frame, and on a busy machine its 901 ticks
# have taken up to twice that.
OWN_END_LIMIT=150
WINDOW_LIMIT=60   # Wine's first start in a prefix takes a while

WORK=$(mktemp -d)
xvfb= manager= game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  "$SERVER" -k 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A server of the prefix left by an earlier step (a registry query, say)
# knows no display, and a game it starts could open no window.
"$SERVER" -k 2>/dev/null
"$SERVER" -w

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$WORK/display")
if [ "$MANAGER" != none ]; then
  "$MANAGER" >/dev/null 2>&1 &
  manager=$!
  for _ in $(seq 200); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
  wmctrl -m >/dev/null 2>&1 || { echo "FAIL: $MANAGER never came up"; exit 1; }
fi

# Seconds since the epoch, to the millisecond.
clock() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# Waits up to $1 s for the game's process to end: sets status to its exit
# status, or to "hung".
wait_exit() {
  local limit
  limit=$(awk -v a="$(clock)" -v b="$1" 'BEGIN { printf "%.3f", a + b }')
  while kill -0 "$game" 2>/dev/null; do
    if awk -v a="$(clock)" -v b="$limit" 'BEGIN { exit !(a > b) }'; then
      status=hung
      return
    fi
    sleep 0.02
  done
  wait "$game"
  status=$?
}

fails=0 slowest=0
for end in "$@"; do
  for run in $(seq "$RUNS"); do
    "$LOADER" "$EXE" 2>"$WORK/stderr" &
    game=$!
    window=
    for _ in $(seq $((WINDOW_LIMIT * 10))); do
      window=$(xdotool search --onlyvisible --name "^$GAME\$" 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
      kill -0 "$game" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      echo "FAIL $GAME $end run $run: no window"; cat "$WORK/stderr"
      fails=$((fails + 1)); kill "$game" 2>/dev/null; wait "$game" 2>/dev/null; game=; continue
    fi
    sleep 1  # the first frames
    if [ "$MANAGER" != none ]; then
      # The click must make the window the active one: the end after focus
      # is what is tested.
      xdotool mousemove --window "$window" 200 200 click 1
      active=
      for _ in $(seq 100); do
        active=$(xdotool getactivewindow 2>/dev/null)
        [ "$active" = "$window" ] && break
        sleep 0.05
      done
      if [ "$active" != "$window" ]; then
        echo "FAIL $GAME $end run $run: the click left window '$active' active, not the game's $window"
        fails=$((fails + 1)); kill "$game" 2>/dev/null; wait "$game" 2>/dev/null; game=; continue
      fi
    else
      xdotool windowfocus "$window"
    fi
    sleep 0.5
    case $end in
    esc)
      xdotool keydown Escape; from=$(clock); wait_exit "$END_LIMIT"; xdotool keyup Escape ;;
    close)
      wmctrl -i -c "$window"; from=$(clock); wait_exit "$END_LIMIT" ;;
    own)
      # Counted from the click: the game's own end has no moment of ours.
      from=$(clock); wait_exit "$OWN_END_LIMIT" ;;
    esac
    took=$(elapsed "$from" "$(clock)")
    if [ "$status" != 0 ]; then
      echo "FAIL $GAME $end run $run: status $status (after ${took} s)"; cat "$WORK/stderr"
      fails=$((fails + 1))
      [ "$status" = hung ] && { "$SERVER" -k; wait "$game" 2>/dev/null; }
    elif [ "$end" = own ]; then
      echo "$GAME ended by itself ${took} s after the click"
    else
      slowest=$(awk -v a="$slowest" -v b="$took" 'BEGIN { print (b > a) ? b : a }')
    fi
    game=
  done
done
echo "$GAME under Wine ($MANAGER): $RUNS run(s) each of $*; slowest end ${slowest} s; $fails failure(s)"
exit $((fails > 0))
