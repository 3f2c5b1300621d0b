#!/usr/bin/env bash
# Each Windows program's resources, read back from the built .exe, and the
# window's icon as Wine hands it to the X server:
#   resources_test.sh SOURCE_DIR BUILD_DIR VERSION LOADER SERVER PREFIX
# The icon holds every size from 16 to 256 and is named allegro_icon (the
# library's window takes it); the version information names the game as its
# menu entry does, with the changelog's version; the manifest runs as the
# invoker on Windows 7 to 11 and leaves scaling to Windows. Under Wine, the
# window's icon is the game's, and a second instance opens beside the first.
set -uo pipefail
SRC=$1 BUILD=$2 VERSION=$3 LOADER=$4 SERVER=$5
export WINEPREFIX=$6 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
WORK=$(mktemp -d)
xvfb= game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  "$SERVER" -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
SIZES="16 24 32 48 64 128 256"
MANIFEST_WANTS=('level="asInvoker"' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'
  '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' '{1f676c76-80e1-4239-95bb-83d0f6d0da78}'
  '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '>false</dpiAware>')

for game in planetshot orbitchase gravwing softland; do
  exe=$BUILD/$game/$game.exe
  name=$(sed -n 's/^Name=//p' "$SRC/dist/$game.desktop")
  comment=$(sed -n 's/^Comment=//p' "$SRC/dist/$game.desktop")

  # The icon group, by name.
  wrestool -l "$exe" | grep -q -- "--type=14 --name='ALLEGRO_ICON'" ||
    fail "$game: no icon group named allegro_icon: $(wrestool -l "$exe")"
  wrestool -x --type=14 "$exe" -o "$WORK/$game.ico" 2>/dev/null
  sizes=$(icotool -l "$WORK/$game.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "$SIZES " ] || fail "$game: icon sizes '$sizes', expected '$SIZES'"

  # Version information: each key followed by its value (UTF-16 strings).
  strings -el <(wrestool -x --raw --type=16 "$exe") > "$WORK/version"
  for pair in "ProductName=$name" "FileDescription=$comment" "FileVersion=$VERSION" \
      "ProductVersion=$VERSION" "OriginalFilename=$game.exe" "InternalName=$game" \
      "LegalCopyright=$(grep -m1 '^Copyright ' "$SRC/LICENSE")" "Comments=$(head -n1 "$SRC/LICENSE")"; do
    key=${pair%%=*} want=${pair#*=}
    got=$(awk -v k="$key" 'found { print; exit } $0 == k { found = 1 }' "$WORK/version")
    [ "$got" = "$want" ] || fail "$game: $key is '$got', expected '$want'"
  done

  manifest=$(wrestool -x --raw --type=24 "$exe")
  for want in "${MANIFEST_WANTS[@]}"; do
    grep -qF -- "$want" <<<"$manifest" || fail "$game: the manifest lacks $want"
  done
done
[ $fails = 0 ] && echo "resources: icons at $SIZES, version $VERSION, manifests: as expected"

# The title bar's and taskbar's icon: Wine hands the window's icon to the X
# server as _NET_WM_ICON; its largest image must be the game's own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$WORK/display")
"$LOADER" "$BUILD/softland/softland.exe" 2>/dev/null &
game=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^softland$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  fail "softland's window never showed"
else
  sleep 1
  # xprop prints the icon as "width, height, then ARGB values" per image.
  xprop -id "$window" -notype 32c _NET_WM_ICON > "$WORK/icon" || true
  # The largest image, as lines of "width height" then one ARGB per line.
  tr -d ' ' < "$WORK/icon" | sed 's/^[^=]*=//' | tr ',' '\n' | awk '
    { v[NR] = $1 } END {
      i = 1; best = 0
      while (i + 1 <= NR) { w = v[i]; h = v[i + 1]; if (w * h > best) { best = w * h; at = i }; i += 2 + w * h }
      if (!best) exit 1
      print v[at], v[at + 1]; for (j = 0; j < best; j++) print v[at + 2 + j]
    }' > "$WORK/largest" || fail "softland's window has no _NET_WM_ICON"
  read -r w h < "$WORK/largest"
  rsvg-convert -w "$w" -h "$h" "$SRC/dist/softland.svg" -o "$WORK/want.png"
  pngtopam -plain "$WORK/want.png" | tr -s ' \n' '\n\n' | grep -v '^$' | tail -n +5 > "$WORK/want.rgb"
  pngtopam -plain -alpha "$WORK/want.png" | tr -s ' \n' '\n\n' | grep -v '^$' | tail -n +5 > "$WORK/want.a"
  # Opaque pixels whose colour differs by more than a few steps.
  differ=$(tail -n +2 "$WORK/largest" | paste - <(paste - - - < "$WORK/want.rgb") "$WORK/want.a" | awk '
    $5 >= 128 { n++; argb = $1; r = int(argb / 65536) % 256; g = int(argb / 256) % 256; b = argb % 256
      if ((r - $2) ^ 2 > 64 || (g - $3) ^ 2 > 64 || (b - $4) ^ 2 > 64) d++ }
    END { printf "%d %d", d, n }')
  read -r bad opaque <<<"$differ"
  echo "window icon under Wine: ${w}x${h}, $bad of $opaque opaque pixels differ from softland's"
  [ "${opaque:-0}" -gt $((w * h / 10)) ] && [ "${bad:-1}" -le $((opaque / 20)) ] ||
    fail "the window's icon under Wine is not softland's"
fi

# A second instance opens beside the first, not exactly over it.
"$LOADER" "$BUILD/softland/softland.exe" 2>/dev/null &
second=$!
for _ in $(seq 600); do
  [ "$(xdotool search --onlyvisible --name '^softland$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
sleep 1
places=$(for id in $(xdotool search --onlyvisible --name '^softland$' 2>/dev/null); do
  xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } END { if (w == 640) print x "," y }'
done | sort -u)
echo "two instances of softland at: $(echo $places)"
[ "$(wc -w <<<"$places")" = 2 ] || fail "two instances of softland do not open at two places: '$places'"
kill "$second" 2>/dev/null
exit $((fails > 0))
