#!/usr/bin/env bash
# Boots the Wine prefix the tests run the games in, once per test run: made
# afresh when missing (10-20 s), else brought up to date (a second or two).
#   boot-prefix.sh LOADER SERVER PREFIX
source "$(dirname "$0")/wine-session.sh" "$@"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  "$LOADER" wineboot -i >/dev/null 2>&1
else
  "$LOADER" wineboot >/dev/null 2>&1
fi
# Relay traces, where a test asks for one, show only the timer calls.
"$LOADER" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'winmm.timeBeginPeriod;winmm.timeEndPeriod' /f >/dev/null 2>&1
"$SERVER" -w
grep -q RelayInclude "$WINEPREFIX/user.reg"
