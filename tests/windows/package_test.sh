#!/usr/bin/env bash
# The zip for Windows, made from the Windows build tree: the four games, how
# to play and (when the repository has one) the licence, the texts with CRLF
# line ends; each game loads only DLLs that every Windows has.
set -euo pipefail
ROOT=$1 BUILD=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ROOT/packaging/windows/make-zip.sh" "$BUILD" "$WORK/games.zip" 2>/dev/null
cd "$WORK" && cmake -E tar xf games.zip

want="how-to-play.txt"
for game in $(cat "$ROOT/games.txt"); do want="$want $game.exe"; done
[ -f "$ROOT/LICENSE" ] && want="LICENSE.txt $want"
have=$(cd arcade-games && ls | sort | tr '\n' ' ' | sed 's/ $//')
want=$(echo "$want" | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$have" = "$want" ] || { echo "zip holds: $have; expected: $want"; exit 1; }

status=0
# Every line of the texts ends in CRLF, as every Notepad reads them.
for text in arcade-games/*.txt; do
  lines=$(wc -l < "$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ] ||
    { echo "$text: $crlf of $lines lines end in CRLF"; status=1; }
done

# ADVAPI32 and SETUPAPI: SDL2's pads (the registry, and the devices
# plugged in), linked statically into each game.
SYSTEM=" KERNEL32.dll USER32.dll GDI32.dll ole32.dll msvcrt.dll WINMM.dll DDRAW.dll DSOUND.dll "
SYSTEM="$SYSTEM ADVAPI32.dll SETUPAPI.dll "
for exe in arcade-games/*.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}'); do
    case "$SYSTEM" in *" $dll "*) ;; *) echo "$exe needs $dll"; status=1 ;; esac
  done
done
# planetshot's millisecond timer is winmm's (the platform's
# holdMillisecondTimer).
imports=$(x86_64-w64-mingw32-objdump -p arcade-games/planetshot.exe)
grep -q '\btimeBeginPeriod$' <<<"$imports" ||
  { echo "planetshot.exe does not import timeBeginPeriod"; status=1; }
[ $status = 0 ] && echo "zip: $have"
exit $status
