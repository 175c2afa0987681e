#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Safe to run repeatedly: it does nothing when everything is already there.
#
# Another package operation (unattended upgrades right after boot, a software centre, a second
# terminal) may hold the package manager's lock: the script then says once that it waits, and
# waits up to VELMOR_APT_LOCK_TIMEOUT seconds (10 minutes by default) before it gives up with a
# line that names the cause.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-serialport-dev qt6-svg-dev qt6-5compat-dev
  qml6-module-qtquick qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtquick-shapes
  qml6-module-qtquick-controls qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick-templates
  libqt6svg6 qt6-qpa-plugins
  libhidapi-dev
  libxcb1-dev libxcb-xfixes0-dev
  xvfb xauth openbox xdotool
  python3
  dbus-daemon dbus-bin desktop-file-utils
  fonts-dejavu-core
  clang libclang-rt-14-dev
  clang-14 clang-tidy-14 clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

lock_timeout=${VELMOR_APT_LOCK_TIMEOUT:-600}
deadline=$((SECONDS + lock_timeout))
if [ "$lock_timeout" -ge 120 ]; then
  limit="$((lock_timeout / 60)) minutes"
else
  limit="$lock_timeout seconds"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# apt's own words for a lock that another process holds.
lock_re='Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock'

# The lock's holder as apt names it, "unattended-upgr, process 1234", or nothing.
holder() {
  grep -o -h -m1 -E 'held by process [0-9]+( \([^)]*\))?' "$@" 2>/dev/null | head -n1 |
    sed -E 's/^held by process ([0-9]+) \((.*)\)$/\2, process \1/; s/^held by //' || true
}

say_waiting() {
  [ -e "$work/said" ] && return 0
  : >"$work/said"
  local who=""
  [ -z "${1:-}" ] || who=" ($1)"
  echo "Waiting for another package operation$who to finish and release the package manager's lock," \
    "for up to $limit..." >&2
}

give_up() {
  local who
  who=$(holder "$work/out" "$work/err")
  [ -z "$who" ] || who=" ($who)"
  echo "setup.sh: another package operation$who still holds the package manager's lock after" \
    "$limit; run the command again once it has finished." >&2
  exit 1
}

# Runs apt-get with what is left of the time to wait for the lock. apt itself waits for the dpkg
# lock and prints a line a second meanwhile, which becomes the one note above; its other output
# passes through, and so do its error lines but those of the lock. Returns apt's status; its error
# lines are in $work/err.
apt_get() {
  local left=$((deadline - SECONDS))
  [ "$left" -gt 0 ] || left=0
  : >"$work/out"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$work/err" |
    while IFS= read -r line; do
      if [[ $line == "Waiting for cache lock"* ]]; then
        printf '%s\n' "$line" >"$work/out"
        say_waiting "$(holder "$work/out")"
      else
        printf '%s\n' "$line"
      fi
    done
  local rc=${PIPESTATUS[0]}
  grep -v -E "$lock_re" "$work/err" >&2 || true
  return "$rc"
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists' lock is not covered by apt's own wait: try again until the time is up.
until apt_get update -q; do
  grep -q -E "$lock_re" "$work/err" || exit 1
  [ "$SECONDS" -lt "$deadline" ] || give_up
  say_waiting "$(holder "$work/err")"
  sleep 2
done
if ! apt_get install -y -q --no-install-recommends "${missing[@]}"; then
  grep -q -E "$lock_re" "$work/err" && give_up
  exit 1
fi
