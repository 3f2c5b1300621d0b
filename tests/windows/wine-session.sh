# The opening every Wine test script shares, sourced first with the script's
# arguments, which start with the same three (the script's own follow, from
# $4 on):
#   source "$(dirname "$0")/wine-session.sh" "$@"
#   LOADER SERVER PREFIX   Wine's loader, its wineserver, the test prefix
# Whatever the script starts through these helpers (games, the prefix's
# server, a window manager, Xvfb) ends with it, however it ends.
set -Eeuo pipefail
# Said once, by the script itself, not again by each subshell on the way.
trap '_err=$?; [ "$BASHPID" != "$$" ] ||
  echo "FAIL: ${BASH_SOURCE[0]##*/} line $LINENO: \"$BASH_COMMAND\" gave status $_err" >&2' ERR
LOADER=$1 SERVER=$2
export WINEPREFIX=$3 WINEDEBUG=-all
# No offer to install the .NET and HTML engines, which the games do not
# use, and no shortcuts written into this machine's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset DISPLAY
WORK=$(mktemp -d)
WAIT_STEP=0.05    # seconds between two looks at a condition
# Seconds for a private Xvfb to answer, and for a window manager to take
# the screen: on a busy machine (load 15 and more) either start takes long.
XVFB_LIMIT=30
MANAGER_LIMIT=30

games=() game= xvfb= manager=
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

cleanup() {
  local pid
  for pid in "${games[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$SERVER" -k 2>/dev/null || true
  [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Microseconds since the epoch.
now_us() { local t=${EPOCHREALTIME//[!0-9]/}; echo "$t"; }
# Seconds (to the hundredth) from microsecond mark $1 to now.
since() { local d=$(($(now_us) - $1)); printf '%d.%02d' $((d / 1000000)) $((d % 1000000 / 10000)); }

# Microseconds in SECONDS (a whole or decimal number).
seconds_us() {
  local whole=${1%.*} frac=
  [[ $1 != *.* ]] || frac=${1#*.}
  frac=${frac}000000
  echo $((10#${whole:-0} * 1000000 + 10#${frac:0:6}))
}

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds (status 0)
# or SECONDS have passed (status 1).
wait_until() {
  local end=$(($(now_us) + $(seconds_us "$1")))
  shift
  until "$@"; do
    [ "$(now_us)" -lt "$end" ] || return 1
    sleep "$WAIT_STEP"
  done
}

# Ends the prefix's server and waits until it is gone: one left by an
# earlier step (a registry query, another test) knows another display, or
# none, and a game it starts could open no window.
fresh_server() {
  "$SERVER" -k 2>/dev/null || true
  "$SERVER" -w
}

# start_xvfb WxH: a private Xvfb of that size at 24 bits (the previous one
# ended, and with it the prefix's server), answering on DISPLAY. The script
# ends failed if it does not answer within XVFB_LIMIT.
start_xvfb() {
  fresh_server
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -f "$WORK/display"
  # -noreset: with its last client gone (the check below) Xvfb would reset,
  # and a client that connects meanwhile, the window manager, is refused.
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  xvfb=$!
  if ! wait_until "$XVFB_LIMIT" eval '[ -s "$WORK/display" ] || ! kill -0 "$xvfb" 2>/dev/null' ||
    [ ! -s "$WORK/display" ]; then
    echo "FAIL: Xvfb at $1 gave no display within $XVFB_LIMIT s; its log:"
    tail -n 5 "$WORK/xvfb.log"
    exit 1
  fi
  export DISPLAY=:$(cat "$WORK/display")
  if ! wait_until "$XVFB_LIMIT" xdpyinfo >/dev/null 2>&1; then
    echo "FAIL: Xvfb at $1 ($DISPLAY) did not answer within $XVFB_LIMIT s"
    exit 1
  fi
}

# start_manager NAME: the window manager NAME on the private Xvfb; the
# script ends failed if it has not taken the screen within MANAGER_LIMIT.
start_manager() {
  "$1" >"$WORK/manager.log" 2>&1 &
  manager=$!
  if ! wait_until "$MANAGER_LIMIT" eval 'wmctrl -m >/dev/null 2>&1 || ! kill -0 "$manager" 2>/dev/null' ||
    ! wmctrl -m >/dev/null 2>&1; then
    echo "FAIL: $1 did not take the screen $DISPLAY within $MANAGER_LIMIT s; its log:"
    tail -n 5 "$WORK/manager.log"
    xdpyinfo >/dev/null 2>&1 && echo "(the X server answers)" || echo "(the X server does not answer)"
    exit 1
  fi
}

# start_game STDERR_FILE EXE [ARG...]: the program under Wine in the
# background; game is its process.
start_game() {
  local err=$1
  shift
  "$LOADER" "$@" 2>"$err" &
  game=$!
  games+=("$game")
}

# wait_end SECONDS: waits for game to end; status is its exit status, or
# "hung" when it still runs after SECONDS.
wait_end() {
  local pid
  if wait_until "$1" eval '! kill -0 "$game" 2>/dev/null'; then
    wait "$game" && status=0 || status=$?
    for pid in "${!games[@]}"; do [ "${games[$pid]}" != "$game" ] || unset "games[$pid]"; done
  else
    status=hung
  fi
}

# Every thread's stack of the game's process (run from the program $1), as
# winedbg sees it: shown when a game hangs, before it is killed. winedbg
# names the program's own frames by offset only: each gets the name of the
# function it is in from the program's symbols.
show_stacks() {
  local name=${1##*/}
  echo "The threads of $name as it hangs:"
  timeout 60 "$LOADER" winedbg --command "bt all" 2>&1 | TAIL="\\$name):" awk '
    BEGIN { tail = ENVIRON["TAIL"] }
    /^Backtracing for thread/ { keep = (substr($0, length($0) - length(tail) + 1) == tail) }
    keep' > "$WORK/stacks" || true
  { x86_64-w64-mingw32-nm -n --defined-only "$1" 2>/dev/null || true; echo; cat "$WORK/stacks"; } |
    MODULE=${name%.*} awk '
      function hex(h,  i, n) { n = 0; h = tolower(h); sub(/^0x/, "", h)
        for (i = 1; i <= length(h); i++) n = n * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
        return n }
      symbols && NF == 3 && $2 ~ /^[Tt]$/ { at[++n] = hex($1); fn[n] = $3; next }
      symbols && NF == 0 { symbols = 0; next }
      !symbols && $3 == "in" && $4 == ENVIRON["MODULE"] && $5 ~ /^\(\+0x/ {
        a = hex($2); lo = 0; hi = n
        while (lo < hi) { mid = int((lo + hi + 1) / 2); if (at[mid] <= a) lo = mid; else hi = mid - 1 }
        if (lo) $0 = $0 " " fn[lo] "+0x" sprintf("%x", a - at[lo])
      }
      !symbols' symbols=1
}

# Ends game, and whatever else runs in the prefix, after a failure.
end_game() {
  kill "$game" 2>/dev/null || true
  "$SERVER" -k 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=
}

# visible_window NAME: prints the first visible window titled NAME exactly,
# and fails while there is none.
visible_window() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
  [ -n "$id" ] && echo "$id"
}

# drawn WINDOW: the window shows something other than black.
drawn() {
  local shown
  shown=$(import -window "$1" "$WORK/grab.png" 2>/dev/null &&
    convert "$WORK/grab.png" -threshold 1% -format '%[fx:mean > 0 ? 1 : 0]' info: 2>/dev/null) || return 1
  [ "$shown" = 1 ]
}
