# shellcheck shell=bash
# install_missing PACKAGE...: installs those of Debian's packages that are not
# installed yet (through sudo when not root); as_root COMMAND...: runs a
# command as root; game_list ROOT: the games. Sourced by the setup scripts.

# game_list ROOT: the four games' names, as games.txt lists them.
game_list() {
  tr '\n' ' ' <"$1/games.txt" | sed 's/ *$//'
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The locks apt and dpkg hold while they work.
PACKAGE_LOCKS="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock"
# How often a held lock is looked at again, and how often the wait is told.
LOCK_POLL_S=2
LOCK_TELL_S=60

# package_lock_holder: the process id holding one of the package locks, or
# nothing. Read from /proc/locks (the locks are fcntl locks, which flock(1)
# cannot see), each lock file known by its device and inode.
package_lock_holder() {
  local f dev key holder
  for f in $PACKAGE_LOCKS; do
    dev=$(stat -c %d "$f" 2>/dev/null) || continue
    key=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$(stat -c %i "$f")")
    # Blocked waiters ("-> POSIX ...") are not holders.
    holder=$(awk -v key="$key" '$2 != "->" && $6 == key { print $5; exit }' /proc/locks)
    if [ -n "$holder" ]; then
      echo "$holder"
      return 0
    fi
  done
}

# wait_for_package_lock: returns once no other apt or dpkg holds its lock, as
# the system's automatic updates do just after a fresh desktop starts.
wait_for_package_lock() {
  local holder waited=0 told=-1
  while holder=$(package_lock_holder); [ -n "$holder" ]; do
    if [ "$told" -lt 0 ] || [ $((waited - told)) -ge "$LOCK_TELL_S" ]; then
      echo "Waiting for another package manager to finish (process $holder," \
        "$(tr '\0' ' ' </proc/"$holder"/cmdline 2>/dev/null | cut -c1-60)) holds dpkg's lock; ${waited} s so far" >&2
      told=$waited
    fi
    sleep "$LOCK_POLL_S"
    waited=$((waited + LOCK_POLL_S))
  done
  [ "$told" -lt 0 ] || echo "The package lock is free after ${waited} s; going on." >&2
}

install_missing() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  echo "Installing:$missing" >&2
  wait_for_package_lock
  as_root apt-get update -qq
  # Should another apt take the lock between the look and the install, apt
  # itself waits for it.
  wait_for_package_lock
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=3600 $missing >&2
}
