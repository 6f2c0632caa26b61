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

work=$(mktemp -d "${TMPDIR:-/tmp}/qk-triggers-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# wait_for_file FILE: until FILE has content, at most 10 seconds.
wait_for_file() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    echo "harness: $1 did not appear" >&2
    return 1
}

# start_bus NAME: a bus with its own socket folder and service folder; prints its address.
start_bus() {
    local name=$1
    mkdir -p "$work/$name" "$work/$name-services"
    cat >"$work/$name.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/$name</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/$name-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    /usr/bin/dbus-daemon --config-file="$work/$name.conf" --nofork --nopidfile --print-address=3 \
        3>"$work/$name.address" 2>>"$work/$name.log" &
    pids+=($!)
    wait_for_file "$work/$name.address" || exit 1
}

start_bus session
start_bus system
marker="$work/filemanager-activated"
cat >"$work/session-services/org.freedesktop.FileManager1.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.FileManager1
Exec=/usr/bin/touch $marker
SERVICE

/usr/bin/Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 4>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_file "$work/display" || exit 1

export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system.address")
export DISPLAY=":$(head -n 1 "$work/display")"
export QK_TRIGGERS_WORK=$work
export QK_TRIGGERS_ACTIVATION_MARKER=$marker
unset XDG_SESSION_ID

"$@"
