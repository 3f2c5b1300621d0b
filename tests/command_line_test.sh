#!/usr/bin/env bash
# A game's command line with no display: --help and --version answer on
# stdout with status 0 and nothing on stderr (the version the changelog's,
# the help naming every control of the manual page), the first of the two
# wins, anything else is ignored (the game tries to start and says why it
# cannot), and a failed write is no success.
# Usage: command_line_test.sh PROGRAM SOURCE_DIR
set -euo pipefail
program=$1 src=$2
game=$(basename "$program")
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$game $*"; status=1; }

# run ARGS...: the program with no display; sets code, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" >"$work/out" 2>"$work/err" && code=0 || code=$?
  out=$(cat "$work/out") err=$(cat "$work/err")
}

# args | what it answers: version, help, or play (tries to start)
cases=(
  "--version|version"
  "--help|help"
  "--version --help|version"
  "--help --version|help"
  "--fullscreen --version extra|version"
  "--|play"
  "-- --version|play"
  "--bogus|play"
  "-h|play"
)
for case in "${cases[@]}"; do
  args=${case%|*} answer=${case#*|}
  # shellcheck disable=SC2086
  run $args
  case $answer in
    version)
      [ "$code" = 0 ] && [ -z "$err" ] && [ "$out" = "$game $version" ] ||
        fail "$args: status $code, stdout '$out', stderr '$err' (want '$game $version')" ;;
    help)
      [ "$code" = 0 ] && [ -z "$err" ] && [[ $out == "Usage: $game "* ]] &&
        [[ $out == *"man 6 $game"* ]] ||
        fail "$args: status $code, stderr '$err', stdout: $out" ;;
    play)
      [ "$code" != 0 ] && [ -z "$out" ] && [[ $err == "$game: cannot "* ]] ||
        fail "$args: not ignored: status $code, stdout '$out', stderr '$err'" ;;
  esac
done

# The help shows every control and option the manual page lists, in lines
# that fit a terminal.
run --help
manual=$src/data/$game.6
labels=$(awk '/^\.SH/ { section = $2 } prev == ".TP" && (section == "CONTROLS" || section == "OPTIONS") { sub(/^\.B /, ""); gsub(/\\-/, "-"); print } { prev = $0 }' "$manual")
[ -n "$labels" ] || fail "$manual: no controls found"
while IFS= read -r label; do
  grep -qF -- "  $label" <<<"$out" || fail "--help: no '$label'"
done <<<"$labels"
long=$(awk 'length > 79' <<<"$out")
[ -z "$long" ] || fail "--help: lines over 79 columns: $long"

# A full disk: status 1 and why.
for args in --version --help; do
  env -u DISPLAY "$program" $args >/dev/full 2>"$work/err" && code=0 || code=$?
  [ "$code" = 1 ] && grep -q "^$game: cannot write to standard output" "$work/err" ||
    fail "$args >/dev/full: status $code, stderr '$(cat "$work/err")'"
done
exit $status
