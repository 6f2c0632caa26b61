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

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
harness_begin atspi
"$launcher" --launch-immediately >"$harness_dir/launcher.log" 2>&1 &
has_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
started "the accessibility bus" "$harness_dir/launcher.log" has_bus

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
run_program "$@"
