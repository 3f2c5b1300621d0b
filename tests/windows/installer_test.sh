#!/usr/bin/env bash
# The installer under Wine, in the tests' own prefix, with Wine's menu
# builder off (or Wine would write the shortcuts into this machine's menus):
#   installer_test.sh LOADER SERVER PREFIX SOURCE_DIR BUILD_DIR
# Makes the installer from the Windows build (as ./package-windows does),
# installs it silently, then once more over the old install; each time the
# games, the texts, a shortcut per game and the uninstall key with its
# values are there. An installed game opens and ends on Esc with status 0.
# The silent uninstall then removes all of it and keeps a player's own file.
source "$(dirname "$0")/wine-session.sh" "$@"
SRC=$4 BUILD=$5
ENDS_TEST=$(dirname "$0")/ends_test.sh
SETUP=$("$SRC/packaging/windows/make-installer.sh" "$BUILD" "$WORK" 2>"$WORK/makensis.log") ||
  { cat "$WORK/makensis.log"; exit 1; }
DIR="$WINEPREFIX/drive_c/Program Files/Arcade Games"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Arcade Games"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\arcade-games'
GAMES=$(tr '\n' ' ' <"$SRC/games.txt")
VERSION=$(basename "$SETUP" .exe)
VERSION=${VERSION#arcade-games-setup-}
# The uninstaller copies itself away and runs from there: the prefix's
# server ends once it has, and only then is it done.
wine_wait() {
  local status=0
  "$LOADER" "$@" || status=$?
  "$SERVER" -w
  return $status
}

installed() {
  local what=$1 files="" game f
  for game in $GAMES; do files="$files $game.exe"; done
  for f in $files how-to-play.txt LICENSE.txt uninstall.exe; do
    [ -f "$DIR/$f" ] || fail "$what: no $f"
  done
  # A shortcut per game, named as its menu entry.
  for game in $GAMES; do
    f=$(awk -F= '$1 == "Name" { print substr($0, 6); exit }' "$SRC/data/$game.desktop")
    [ -n "$f" ] && [ -f "$MENU/$f.lnk" ] || fail "$what: no shortcut for $game (${f:-no Name})"
  done
  [ -f "$MENU/How to play.lnk" ] || fail "$what: no shortcut How to play.lnk"
  local reg
  reg=$("$LOADER" reg query "$KEY" 2>/dev/null | tr -d '\r') || true
  for value in "DisplayName REG_SZ Arcade Games" "DisplayVersion REG_SZ $VERSION" \
      "Publisher REG_SZ the arcade-games authors" \
      "DisplayIcon REG_SZ C:\\Program Files\\Arcade Games\\planetshot.exe,0" \
      "UninstallString REG_SZ \"C:\\Program Files\\Arcade Games\\uninstall.exe\""; do
    grep -qF -- "$(sed 's/ REG_SZ /    REG_SZ    /' <<<"$value")" <<<"$reg" ||
      fail "$what: uninstall key lacks '$value'"
  done
  local size
  size=$(awk '$1 == "EstimatedSize" { print $3 }' <<<"$reg")
  size=$((${size:-0}))
  [ "$size" -gt 100 ] || fail "$what: EstimatedSize '$size' KiB"
  [ $fails = 0 ] && echo "$what: files, shortcuts and uninstall key present (${size} KiB)"
}

for round in install reinstall; do
  wine_wait "$SETUP" /S || fail "$round: the installer ended with status $?"
  installed "$round"
done

"$ENDS_TEST" "$LOADER" "$SERVER" "$WINEPREFIX" "$DIR/planetshot.exe" planetshot none 1 esc ||
  fail "the installed planetshot did not end on Esc with status 0"

# A player's own file in the folder is not the installer's to remove.
echo "mine" > "$DIR/notes.txt"
wine_wait "$DIR/uninstall.exe" /S || fail "the uninstaller ended with status $?"
left=$(cd "$DIR" 2>/dev/null && ls -A) || true
[ "$left" = notes.txt ] || fail "after the uninstall the folder holds: '${left}' (expected only notes.txt)"
rm -rf "$DIR"
[ -e "$MENU" ] && fail "the Start-menu folder is left: $(ls -A "$MENU")"
"$LOADER" reg query "$KEY" >/dev/null 2>&1 && fail "the uninstall key is left"
[ $fails = 0 ] && echo "uninstalled: nothing left but the player's own file"
exit $((fails > 0))
