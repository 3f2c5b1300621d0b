#!/usr/bin/env bash
# Each Windows program's resources, read back from the built .exe, and the
# window's icon as Wine hands it to the X server:
#   resources_test.sh LOADER SERVER PREFIX SOURCE_DIR BUILD_DIR VERSION
# The icon holds every size from 16 to 256 and is named allegro_icon (the
# library's window takes it); the version information names the game as its
# menu entry does, with the changelog's version; the manifest runs as the
# invoker on Windows 7 to 11 and leaves scaling to Windows. Under Wine, the
# window's icon is the game's, and a second instance opens beside the first.
source "$(dirname "$0")/wine-session.sh" "$@"
SRC=$4 BUILD=$5 VERSION=$6
WINDOW_LIMIT=60   # seconds for a window under Wine to show
SETTLE_LIMIT=20   # seconds for what it shows to come and settle
SIZES="16 24 32 48 64 128 256"
MANIFEST_WANTS=('level="asInvoker"' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'
  '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' '{1f676c76-80e1-4239-95bb-83d0f6d0da78}'
  '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '>false</dpiAware>')

for prog in $(cat "$SRC/games.txt"); do
  exe=$BUILD/$prog/$prog.exe
  name=$(sed -n 's/^Name=//p' "$SRC/data/$prog.desktop")
  comment=$(sed -n 's/^Comment=//p' "$SRC/data/$prog.desktop")

  # The icon group, by name.
  wrestool -l "$exe" | grep -q -- "--type=14 --name='ALLEGRO_ICON'" ||
    fail "$prog: no icon group named allegro_icon: $(wrestool -l "$exe")"
  wrestool -x --type=14 "$exe" -o "$WORK/$prog.ico" 2>/dev/null || true
  sizes=$(icotool -l "$WORK/$prog.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ') ||
    true
  [ "$sizes" = "$SIZES " ] || fail "$prog: icon sizes '$sizes', expected '$SIZES'"

  # Version information: each key followed by its value (UTF-16 strings).
  strings -el <(wrestool -x --raw --type=16 "$exe") > "$WORK/version"
  for pair in "ProductName=$name" "FileDescription=$comment" "FileVersion=$VERSION" \
      "ProductVersion=$VERSION" "OriginalFilename=$prog.exe" "InternalName=$prog" \
      "LegalCopyright=$(grep -m1 '^Copyright ' "$SRC/LICENSE")" "Comments=$(head -n1 "$SRC/LICENSE")"; do
    key=${pair%%=*} want=${pair#*=}
    got=$(awk -v k="$key" 'found { print; exit } $0 == k { found = 1 }' "$WORK/version")
    [ "$got" = "$want" ] || fail "$prog: $key is '$got', expected '$want'"
  done

  manifest=$(wrestool -x --raw --type=24 "$exe") || true
  for want in "${MANIFEST_WANTS[@]}"; do
    grep -qF -- "$want" <<<"$manifest" || fail "$prog: the manifest lacks $want"
  done
done
[ $fails = 0 ] && echo "resources: icons at $SIZES, version $VERSION, manifests: as expected"

# The title bar's and taskbar's icon: Wine hands the window's icon to the X
# server as _NET_WM_ICON; its largest image must be the game's own.
start_xvfb 1024x768
start_game /dev/null "$BUILD/softland/softland.exe"
# softland's window, in window.
softland_window() { window=$(visible_window softland); }
# Whether the largest image of the window's _NET_WM_ICON is softland's:
# sets w, h, bad (pixels that differ) and opaque.
icon_is_softland() {
  w=0 h=0 bad= opaque=
  # xprop prints the icon as "width, height, then ARGB values" per image.
  xprop -id "$window" -notype 32c _NET_WM_ICON > "$WORK/icon" 2>/dev/null || return 1
  # The largest image, as lines of "width height" then one ARGB per line.
  tr -d ' ' < "$WORK/icon" | sed 's/^[^=]*=//' | tr ',' '\n' | awk '
    { v[NR] = $1 } END {
      i = 1; best = 0
      while (i + 1 <= NR) { w = v[i]; h = v[i + 1]; if (w * h > best) { best = w * h; at = i }; i += 2 + w * h }
      if (!best) exit 1
      print v[at], v[at + 1]; for (j = 0; j < best; j++) print v[at + 2 + j]
    }' > "$WORK/largest" || return 1
  read -r w h < "$WORK/largest" || return 1
  rsvg-convert -w "$w" -h "$h" "$SRC/data/softland.svg" -o "$WORK/want.png"
  pngtopam -plain "$WORK/want.png" | tr -s ' \n' '\n\n' | grep -v '^$' | tail -n +5 > "$WORK/want.rgb"
  pngtopam -plain -alpha "$WORK/want.png" | tr -s ' \n' '\n\n' | grep -v '^$' | tail -n +5 > "$WORK/want.a"
  # Opaque pixels whose colour differs by more than a few steps.
  read -r bad opaque < <(tail -n +2 "$WORK/largest" | paste - <(paste - - - < "$WORK/want.rgb") "$WORK/want.a" | awk '
    $5 >= 128 { n++; argb = $1; r = int(argb / 65536) % 256; g = int(argb / 256) % 256; b = argb % 256
      if ((r - $2) ^ 2 > 64 || (g - $3) ^ 2 > 64 || (b - $4) ^ 2 > 64) d++ }
    END { printf "%d %d\n", d, n }')
  [ "${opaque:-0}" -gt $((w * h / 10)) ] && [ "${bad:-1}" -le $((opaque / 20)) ]
}
if ! wait_until "$WINDOW_LIMIT" softland_window; then
  fail "softland's window never showed"
else
  # Wine may set a window's icon after mapping it: the game's own must
  # come within the limit.
  wait_until "$SETTLE_LIMIT" icon_is_softland || fail "the window's icon under Wine is not softland's"
  echo "window icon under Wine: ${w}x${h}, ${bad:-?} of ${opaque:-?} opaque pixels differ from softland's"
fi

# A second instance opens beside the first, not exactly over it.
start_game /dev/null "$BUILD/softland/softland.exe"
# The places of softland's windows, one "x,y" a line.
places() {
  local id
  for id in $(xdotool search --onlyvisible --name '^softland$' 2>/dev/null || true); do
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
      /Width:/ { w = $2 } END { if (w == 640) print x "," y }' || true
  done | sort
}
# Two windows, at places that hold still between two looks (a window
# manager's or Wine's move done).
two_settled() {
  local before
  before=$(places)
  [ "$(wc -l <<<"$before")" -ge 2 ] || return 1
  sleep 0.3
  settled=$(places)
  [ "$settled" = "$before" ]
}
wait_until "$SETTLE_LIMIT" two_settled || fail "two instances of softland never stood still: '$(places | tr '\n' ' ')'"
places=$(sort -u <<<"${settled:-}" | tr '\n' ' ')
echo "two instances of softland at: $places"
[ "$(wc -w <<<"$places")" = 2 ] || fail "two instances of softland do not open at two places: '$places'"
exit $((fails > 0))
