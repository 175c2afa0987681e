#!/usr/bin/env bash
# scripts/setup.sh against stand-ins for dpkg-query, apt-get and sudo on PATH: it waits for a
# package manager's lock that another operation holds, says so once, gives up past its limit with
# one line that names the cause, and does nothing when nothing is missing.
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# Every package is installed unless MISSING names one.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for pkg; do :; done
[ "$pkg" = "${MISSING:-}" ] && exit 1
printf 'install ok installed'
STUB

# Plays apt-get as SCENARIO says; each call is logged, with the number of the call for its verb.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STATE/calls"
verb=
for a in "$@"; do case $a in update|install) verb=$a ;; esac; done
n=$(( $(grep -c " $verb\b" "$STATE/calls") ))
held='Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)'
wait_lines() { for _ in 1 2 3; do echo "Waiting for cache lock: $held..."; done; }
case "$SCENARIO:$verb" in
  lists_held:update)
    if [ "$n" -le 2 ]; then
      echo "Reading package lists..."
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
      echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
      exit 100
    fi ;;
  dpkg_held:install) wait_lines ;;
  held_too_long:install)
    wait_lines
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100 ;;
  unknown_package:install)
    echo "E: Unable to locate package $MISSING" >&2
    exit 100 ;;
esac
echo "$verb done"
STUB

cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$STATE/calls"
exec "$@"
STUB
# Lets the script sleep between its tries without making the test wait.
cat >"$work/bin/sleep" <<'STUB'
#!/usr/bin/env bash
exit 0
STUB
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }

# run <case> <scenario> <missing package or empty> [limit in seconds]
run() {
  case=$1
  export STATE="$work/$case" SCENARIO=$2 MISSING=$3 VELMOR_APT_LOCK_TIMEOUT=${4:-600}
  mkdir "$STATE"
  : >"$STATE/calls"
  PATH="$work/bin:$PATH" bash "$setup" >"$STATE/out" 2>"$STATE/err"
  rc=$?
  note=$(grep -c '^Waiting for another package operation' "$STATE/err")
}

run nothing_missing none ""
[ $rc -eq 0 ] || fail "exit $rc"
[ ! -s "$STATE/calls" ] || fail "called $(cat "$STATE/calls")"
[ ! -s "$STATE/out" ] && [ ! -s "$STATE/err" ] || fail "printed something"

run lock_free none xdotool
[ $rc -eq 0 ] || fail "exit $rc"
[ "$note" -eq 0 ] || fail "said it waits"
grep -q -- '-o DPkg::Lock::Timeout=[0-9]* update' "$STATE/calls" || fail "update without the lock timeout"
grep -q -- '-o DPkg::Lock::Timeout=[0-9]* install .*xdotool' "$STATE/calls" || fail "install without the lock timeout"

run lists_held lists_held xdotool
[ $rc -eq 0 ] || fail "exit $rc"
[ "$note" -eq 1 ] || fail "said it waits $note times"
[ "$(grep -c ' update' "$STATE/calls")" -eq 3 ] || fail "update not tried again until the lock was free"
grep -q 'unattended-upgr, process 4242' "$STATE/err" || fail "the holder not named"
! grep -q '^E:' "$STATE/err" || fail "apt's lock errors shown: $(cat "$STATE/err")"

run dpkg_held dpkg_held xdotool
[ $rc -eq 0 ] || fail "exit $rc"
[ "$note" -eq 1 ] || fail "said it waits $note times"
! grep -q 'Waiting for cache lock' "$STATE/out" || fail "apt's waiting lines shown"
grep -q 'install done' "$STATE/out" || fail "apt's own output lost"

run held_too_long held_too_long xdotool 3
[ $rc -ne 0 ] || fail "exit 0 with the lock still held"
[ "$note" -eq 1 ] || fail "said it waits $note times"
[ "$(wc -l <"$STATE/err")" -eq 2 ] || fail "more than the note and one line: $(cat "$STATE/err")"
last=$(tail -n1 "$STATE/err")
[[ $last == *"unattended-upgr, process 4242"*"lock after 3 seconds"*"run the command again"* ]] ||
  fail "last line: $last"

run unknown_package unknown_package xdotool
[ $rc -ne 0 ] || fail "exit 0 after apt failed"
grep -q 'E: Unable to locate package xdotool' "$STATE/err" || fail "apt's error not shown"
! grep -q 'run the command again' "$STATE/err" || fail "blamed a lock"

[ $failures -eq 0 ] && echo "PASS" || exit 1
