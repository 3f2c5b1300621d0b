# install_missing PACKAGE...: installs those of Debian's packages that are not
# installed yet (through sudo when not root). Sourced by the setup scripts;
# sets SUDO.
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
install_missing() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  echo "Installing:$missing" >&2
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >&2
}
