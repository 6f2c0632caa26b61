#!/usr/bin/env bash
# Runs one lock-overlay test program on a private X display with a window manager:
#   overlay-x11.sh PROGRAM [ARGS...]
# Xvfb picks a free display number itself (-displayfd), so tests run in parallel; openbox (default
# configuration) is ready before PROGRAM starts. PROGRAM sees DISPLAY and QT_QPA_PLATFORM=xcb. Both servers are
# stopped by process id when PROGRAM ends; PROGRAM's exit code is passed on. Exit code 77 (skipped) when Xvfb,
# openbox or xprop is missing.
set -u

for tool in /usr/bin/Xvfb /usr/bin/openbox /usr/bin/xprop; do
    if [ ! -x "$tool" ]; then
        echo "overlay-x11: $tool is missing, skipping" >&2
        exit 77
    fi
done

session=$(mktemp -d "${TMPDIR:-/tmp}/qk-overlay-x11-XXXXXX")
pids=()

stop_all() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -TERM "$pid" 2>/dev/null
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

wait_for() { # up to ~10 s
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

/usr/bin/Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$session/display" \
    >"$session/xvfb.log" 2>&1 &
pids+=($!)
if ! wait_for grep -q '[0-9]' "$session/display"; then
    echo "overlay-x11: Xvfb did not start" >&2
    cat "$session/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$session/display" | tr -dc '0-9')"

mkdir -p "$session/config" "$session/cache"
XDG_CONFIG_HOME="$session/config" XDG_CACHE_HOME="$session/cache" \
    /usr/bin/openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { /usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_for wm_ready; then
    echo "overlay-x11: openbox did not start" >&2
    cat "$session/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
"$@" &
pids+=($!)
wait "${pids[-1]}"
exit $?
