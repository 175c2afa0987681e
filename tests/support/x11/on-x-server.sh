#!/bin/sh
# Runs a command on a virtual X server of its own (Xvfb) through Qt's X11 platform, so that the
# window is laid out, drawn and fed input as on a desktop; with "openbox" as the first argument a
# window manager manages it too ("none" for a bare server). The screen is 1600x1000 unless a size
# is given. The server takes a free display itself (-displayfd) and says which, so any number of
# these runs may start at once; it ends with the command.
#   on-x-server.sh openbox|none [<width>x<height>] <command> [arguments...]
set -eu
wm=$1
shift
case "$wm" in
openbox | none) ;;
*)
    echo "on-x-server: unknown window manager '$wm'" >&2
    exit 2 ;;
esac
size=1600x1000
if printf '%s' "${1:-}" | grep -Eq '^[0-9]+x[0-9]+$'; then
    size=$1
    shift
fi

dir=$(mktemp -d)
server=
manager=
cleanup() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# The number comes once the server takes connections.
tries=0
until grep -Eq '^[0-9]+$' "$dir/display"; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 400 ]; then
        echo "on-x-server: the X server did not start:" >&2
        cat "$dir/server.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done
DISPLAY=":$(cat "$dir/display")"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM

if [ "$wm" = openbox ]; then
    # The window manager starts beside the command and ends with it.
    openbox >/dev/null 2>&1 &
    manager=$!
fi
rc=0
"$@" || rc=$?
exit $rc
