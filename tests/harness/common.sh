# Shared by the harness scripts (sourced by bash, also under set -euo pipefail): a private folder, the processes
# started in it and their stop, the one D-Bus bus configuration, and one way to start a process and wait until it
# is ready.
#
#   harness_begin NAME        makes the private folder $harness_dir (qk-NAME-XXXXXX in TMPDIR); everything started
#                             with `started` is stopped by process id, newest first, and the folder removed on exit
#   started WHAT LOG READY... remembers the process just put in the background ($!) and waits up to 10 s until the
#                             command READY succeeds; when it does not, or the process ends first, says WHAT did
#                             not start, shows LOG and exits 1
#   start_bus NAME [SERVICES] a dbus-daemon for NAME ("session", "system") on a socket in $harness_dir, activating
#                             only services from the folder SERVICES (none without it); sets bus_address
#   start_xvfb WxH [OPTION...] an Xvfb with one screen of that size on a display number it picks itself, given the
#                             extra server options; sets DISPLAY
#   run_program COMMAND...    runs the program under test, stopped too when the script is; returns its status

harness_pids=()

harness_stop() {
    local i pid
    for ((i = ${#harness_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${harness_pids[i]}" 2>/dev/null || true
    done
    for pid in "${harness_pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "${harness_dir:-}" ] || rm -rf "$harness_dir"
}

harness_begin() {
    harness_dir="$(mktemp -d "${TMPDIR:-/tmp}/qk-$1-XXXXXX")"
    trap harness_stop EXIT
    trap 'exit 143' TERM INT HUP
}

started() {
    local what="$1" log="$2" pid=$! tries=200
    shift 2
    harness_pids+=("$pid")
    until "$@" 2>/dev/null; do
        tries=$((tries - 1))
        if [ $tries -le 0 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "harness: $what did not start" >&2
            [ ! -f "$log" ] || cat "$log" >&2
            exit 1
        fi
        sleep 0.05
    done
}

start_bus() {
    local name="$1" services="${2:-}"
    cat >"$harness_dir/$name-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$harness_dir/$name-bus.socket</listen>
  <auth>EXTERNAL</auth>
  ${services:+<servicedir>$services</servicedir>}
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    /usr/bin/dbus-daemon --config-file="$harness_dir/$name-bus.conf" --nofork --nopidfile --print-address=3 \
        3>"$harness_dir/$name-bus.address" 2>"$harness_dir/$name-bus.log" &
    started "the $name bus" "$harness_dir/$name-bus.log" grep -q 'unix:' "$harness_dir/$name-bus.address"
    bus_address="$(head -n1 "$harness_dir/$name-bus.address")"
}

start_xvfb() {
    local size="$1"
    shift
    /usr/bin/Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$harness_dir/display" \
        >"$harness_dir/xvfb.log" 2>&1 &
    started Xvfb "$harness_dir/xvfb.log" grep -q '[0-9]' "$harness_dir/display"
    export DISPLAY=":$(head -n1 "$harness_dir/display" | tr -dc '0-9')"
}

# run_program COMMAND...: runs the program under test as a child that a termination signal also stops; its exit
# status is the function's.
run_program() {
    "$@" &
    harness_pids+=($!)
    wait $!
}
