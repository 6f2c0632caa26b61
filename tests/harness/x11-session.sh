#!/usr/bin/env bash
# Runs one test program inside a private X11 session of its own:
#   x11-session.sh [--no-session-bus] [--screen WxH] [--tray] [--no-x-resource] PROGRAM [ARGS...]
# - Xvfb on a free display number that the server picks itself (-displayfd), so programs run in parallel;
# - openbox as the window manager (default configuration, no session manager), ready before PROGRAM starts;
# - a private D-Bus session bus with no service folders (nothing is activated), so Qt starts no stray bus;
#   --no-session-bus leaves it out (the test program's own environment then names no bus);
# - --screen sets the size of the one screen (default 1280x800);
# - --tray adds a system tray (XEmbed): trayer along the top edge, right-aligned, as wide as its icons; PROGRAM
#   then also sees QK_X11_TRAY=1 (exit code 77 when trayer is missing);
# - --no-x-resource starts Xvfb without the X-Resource extension, so the server names no client's process.
# PROGRAM sees DISPLAY, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=xcb (and QK_X11_SESSION_DIR, a private
# folder that lives as long as the session). Everything started here is stopped by process id when PROGRAM
# ends, and PROGRAM's exit code is passed on. Exit code 77 (skipped) when Xvfb, openbox or dbus-daemon is missing.
# In CMake: qk_add_test(NAME ... WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ...).
set -u

session_bus=yes
screen_size=1280x800
tray=no
xvfb_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --no-session-bus) session_bus=no; shift ;;
        --screen) screen_size="$2"; shift 2 ;;
        --tray) tray=yes; shift ;;
        --no-x-resource) xvfb_options+=(-extension X-Resource); shift ;;
        *) break ;;
    esac
done

tools=(/usr/bin/Xvfb /usr/bin/openbox /usr/bin/dbus-daemon /usr/bin/xprop)
[ "$tray" = no ] || tools+=(/usr/bin/trayer /usr/bin/xwininfo)
for tool in "${tools[@]}"; do
    if [ ! -x "$tool" ]; then
        echo "x11-session: $tool is missing, skipping" >&2
        exit 77
    fi
done

session=$(mktemp -d "${TMPDIR:-/tmp}/qk-x11-XXXXXX")
pids=()

stop_all() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$session"
}
trap stop_all EXIT
trap 'exit 143' TERM INT

# Waits up to ~10 s for a command to succeed.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

/usr/bin/Xvfb -displayfd 3 -screen 0 ${screen_size}x24 -nolisten tcp -noreset "${xvfb_options[@]}" 3>"$session/display" \
    >"$session/xvfb.log" 2>&1 &
pids+=($!)
if ! wait_for grep -q '[0-9]' "$session/display"; then
    echo "x11-session: Xvfb did not start" >&2
    cat "$session/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$session/display" | tr -dc '0-9')"

if [ "$session_bus" = yes ]; then
cat >"$session/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$session/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
/usr/bin/dbus-daemon --nofork --config-file="$session/session-bus.conf" --print-address=1 \
    >"$session/bus-address" 2>"$session/dbus.log" &
pids+=($!)
if ! wait_for grep -q 'unix:' "$session/bus-address"; then
    echo "x11-session: dbus-daemon did not start" >&2
    cat "$session/dbus.log" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session/bus-address")
fi

mkdir -p "$session/config" "$session/cache"
XDG_CONFIG_HOME="$session/config" XDG_CACHE_HOME="$session/cache" \
    /usr/bin/openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_for wm_ready; then
    echo "x11-session: openbox did not start" >&2
    cat "$session/openbox.log" >&2
    exit 1
fi

if [ "$tray" = yes ]; then
    /usr/bin/trayer --edge top --align right --widthtype request --height 24 >"$session/trayer.log" 2>&1 &
    pids+=($!)
    tray_ready() { /usr/bin/xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; }
    if ! wait_for tray_ready; then
        echo "x11-session: trayer did not start" >&2
        cat "$session/trayer.log" >&2
        exit 1
    fi
    export QK_X11_TRAY=1
fi

export QT_QPA_PLATFORM=xcb
export QK_X11_SESSION_DIR="$session"
"$@" &
test_pid=$!
pids+=("$test_pid")
wait "$test_pid"
status=$?
exit "$status"
