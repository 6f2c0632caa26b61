#!/usr/bin/env bash
# Runs one test program inside a private X11 session of its own:
#   x11-session.sh [--no-session-bus] [--screen WxH] [--tray] [--compositor] [--no-x-resource] PROGRAM [ARGS...]
# - Xvfb on a free display number that the server picks itself (-displayfd), so programs run in parallel;
# - openbox as the window manager (default configuration, no session manager), ready before PROGRAM starts;
# - a private D-Bus session bus with no service folders (nothing is activated), so Qt starts no stray bus;
#   --no-session-bus leaves it out (the test program's own environment then names no bus);
# - --screen sets the size of the one screen (default 1280x800);
# - --tray adds a system tray (XEmbed): trayer along the top edge, right-aligned, as wide as its icons; PROGRAM
#   then also sees QK_X11_TRAY=1 (exit code 77 when trayer is missing);
# - --compositor adds a compositing manager (xcompmgr), so translucent windows blend with what is below them;
#   PROGRAM then also sees QK_X11_COMPOSITOR=1 and waits itself until the manager owns its selection (exit code
#   77 when xcompmgr is missing);
# - --no-x-resource starts Xvfb without the X-Resource extension, so the server names no client's process.
# PROGRAM sees DISPLAY, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=xcb (and QK_X11_SESSION_DIR, a private
# folder that lives as long as the session). Everything started here is stopped by process id when PROGRAM
# ends, and PROGRAM's exit code is passed on. Exit code 77 (skipped) when Xvfb, openbox or dbus-daemon is missing.
# In CMake: qk_add_test(NAME ... WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ...).
set -u

session_bus=yes
screen_size=1280x800
tray=no
compositor=no
xvfb_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --no-session-bus) session_bus=no; shift ;;
        --screen) screen_size="$2"; shift 2 ;;
        --tray) tray=yes; shift ;;
        --compositor) compositor=yes; shift ;;
        --no-x-resource) xvfb_options+=(-extension X-Resource); shift ;;
        *) break ;;
    esac
done

tools=(/usr/bin/Xvfb /usr/bin/openbox /usr/bin/dbus-daemon /usr/bin/xprop)
[ "$tray" = no ] || tools+=(/usr/bin/trayer /usr/bin/xwininfo)
[ "$compositor" = no ] || tools+=(/usr/bin/xcompmgr)
for tool in "${tools[@]}"; do
    if [ ! -x "$tool" ]; then
        echo "x11-session: $tool is missing, skipping" >&2
        exit 77
    fi
done

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
harness_begin x11
start_xvfb "$screen_size" "${xvfb_options[@]}"

if [ "$session_bus" = yes ]; then
    start_bus session
    export DBUS_SESSION_BUS_ADDRESS="$bus_address"
fi

mkdir -p "$harness_dir/config" "$harness_dir/cache"
XDG_CONFIG_HOME="$harness_dir/config" XDG_CACHE_HOME="$harness_dir/cache" \
    /usr/bin/openbox --sm-disable >"$harness_dir/openbox.log" 2>&1 &
# Openbox names its client list once it has set itself up and manages windows (its check window comes earlier).
wm_ready() { /usr/bin/xprop -root _NET_CLIENT_LIST | grep -q '(WINDOW)'; }
started openbox "$harness_dir/openbox.log" wm_ready

if [ "$tray" = yes ]; then
    /usr/bin/trayer --edge top --align right --widthtype request --height 24 >"$harness_dir/trayer.log" 2>&1 &
    tray_ready() { /usr/bin/xwininfo -root -tree | grep -q '("panel" "trayer")'; }
    started trayer "$harness_dir/trayer.log" tray_ready
    export QK_X11_TRAY=1
fi

if [ "$compositor" = yes ]; then
    /usr/bin/xcompmgr >"$harness_dir/xcompmgr.log" 2>&1 &
    started xcompmgr "$harness_dir/xcompmgr.log" true
    export QK_X11_COMPOSITOR=1
fi

export QT_QPA_PLATFORM=xcb
export QK_X11_SESSION_DIR="$harness_dir"
run_program "$@"
