#!/usr/bin/env bash
# Runs one test program inside a private session: a session bus, a second bus standing in for the system bus and
# an Xvfb display, all started here and stopped by process id when the program ends. The session bus has one
# service file, for org.freedesktop.FileManager1, whose activation would only create a marker file.
# Usage: triggers-session.sh PROGRAM [ARGS...]; exit code 77 (skipped) when a tool is missing.
set -u

for tool in /usr/bin/dbus-daemon /usr/bin/Xvfb /usr/bin/python3; do
    if [ ! -x "$tool" ]; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
harness_begin triggers

mkdir -p "$harness_dir/session-services"
marker="$harness_dir/filemanager-activated"
cat >"$harness_dir/session-services/org.freedesktop.FileManager1.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.FileManager1
Exec=/usr/bin/touch $marker
SERVICE
start_bus session "$harness_dir/session-services"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"
start_bus system
export DBUS_SYSTEM_BUS_ADDRESS="$bus_address"
start_xvfb 1024x768

export QK_TRIGGERS_WORK="$harness_dir"
export QK_TRIGGERS_ACTIVATION_MARKER="$marker"
unset XDG_SESSION_ID

run_program "$@"
