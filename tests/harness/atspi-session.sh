#!/usr/bin/env bash
# Runs a program with the accessibility bus on the session bus it was given (run it inside x11-session.sh or
# private-buses.sh): at-spi-bus-launcher, and Qt's accessibility bridge switched on for the program.
#   atspi-session.sh PROGRAM [ARGS...]
# PROGRAM sees QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. The launcher (and the bus it starts) is stopped by process id
# when PROGRAM ends; PROGRAM's exit code is passed on. Exit code 77 (skipped) when at-spi2-core, python3-pyatspi
# or a session bus is missing.
set -u

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "atspi-session: $launcher is missing, skipping" >&2; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "atspi-session: python3-pyatspi is missing, skipping" >&2; exit 77; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "atspi-session: no session bus, skipping" >&2; exit 77; }

log=$(mktemp "${TMPDIR:-/tmp}/qk-atspi-XXXXXX.log")
"$launcher" --launch-immediately >"$log" 2>&1 &
launcher_pid=$!
stop() {
    kill -TERM "$launcher_pid" 2>/dev/null
    wait "$launcher_pid" 2>/dev/null
    rm -f "$log"
}
trap stop EXIT
trap 'exit 143' TERM INT

has_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 100); do
    has_bus && break
    sleep 0.1
done
if ! has_bus; then
    echo "atspi-session: the accessibility bus did not start" >&2
    cat "$log" >&2
    exit 1
fi

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@" &
program=$!
wait "$program"
exit $?
