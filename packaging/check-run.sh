#!/usr/bin/env bash
# The staged program as a desktop runs it; check-install starts this inside a private X session with a tray
# (tests/harness/x11-session.sh --tray) and with PAM answered by pam_wrapper (tests/harness/pam-env.sh):
#   packaging/check-run.sh ROOT WORK
# Starts quietkeep as the menu does (the desktop entry's Exec): the main window and the welcome guide come up.
# Seals a file through the entry's "Lock with Quietkeep" action, opens the container as a double-click does
# (xdg-open through the MIME association) and answers the password prompt; the file opens in its default
# application and, once nothing holds it, is sealed again. SIGTERM (as at logout) then ends the program, and
# nothing of it is left: no process, no plain file, nothing in the runtime folder, nothing changed in ROOT.
set -euo pipefail
root="$1"
work="$2"
fail() {
    echo "check-install: $*" >&2
    [ ! -s "$work/run.log" ] || sed 's/^/  quietkeep: /' "$work/run.log" >&2
    exit 1
}
for tool in xdotool xprop xwininfo xdg-open lsof; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
[ -n "${QK_TEST_LOGIN_PASSWORD:-}" ] || fail "check-run.sh runs inside tests/harness/pam-env.sh"
# pam_wrapper for the program only: each process that loads it sets up a folder of its own in /tmp.
pam_preload="${LD_PRELOAD:-}"
unset LD_PRELOAD
entry="$root/usr/share/applications/com.ombrelian.quietkeep.desktop"

# A new user's private folders, the staged tree first for programs and desktop files.
home="$work/run-home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$work/run-runtime" XDG_DATA_DIRS="$root/usr/share:/usr/share" PATH="$root/usr/bin:$PATH"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$home/Documents"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The default application for text files: notes what it was given and holds nothing open.
cat >"$home/opener.sh" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >>"$HOME/opened.txt"
EOF
chmod +x "$home/opener.sh"
printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%f\nMimeType=text/plain;\n' "$home/opener.sh" \
    >"$XDG_DATA_HOME/applications/qk-opener.desktop"
printf '[Default Applications]\ntext/plain=qk-opener.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

# The command a launcher runs for GROUP of the desktop entry, its field codes replaced by FILES.
entry_command() {
    local group="$1" exec word
    shift
    exec="$(awk -v group="[$group]" \
        '/^\[/ { inside = ($0 == group) } inside && /^Exec=/ { print substr($0, 6); exit }' "$entry")"
    [ -n "$exec" ] || fail "the desktop entry has no Exec in [$group]"
    command=()
    for word in $exec; do
        case "$word" in
        %F | %U) command+=("$@") ;;
        %f | %u) [ $# -eq 0 ] || command+=("$1") ;;
        *) command+=("$word") ;;
        esac
    done
}

# Waits up to SECONDS for COMMAND to succeed; says WHAT did not happen otherwise.
wait_for() {
    local seconds="$1" what="$2" tries
    shift 2
    tries=$((seconds * 10))
    until "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || fail "$what"
        sleep 0.1
    done
}
windows() { timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort || true; }
# A normal top-level window of the program with a dialog over it (the guide, transient for it).
main_window_and_guide() {
    local window properties main="" guide=""
    for window in $(windows); do
        properties="$(timeout 5 xprop -id "$window" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR 2>/dev/null || true)"
        case "$properties" in
        *"= _NET_WM_WINDOW_TYPE_NORMAL"*"WM_TRANSIENT_FOR:  not found"*) main="$window" ;;
        *"= _NET_WM_WINDOW_TYPE_DIALOG"*"window id # "*) guide="${properties##*window id # }" ;;
        esac
    done
    [ -n "$main" ] && [ -n "$guide" ] && [ "$((guide))" -eq "$main" ]
}
# A window of the program inside the tray's panel.
tray_icon() {
    local panel window
    panel="$(timeout 5 xwininfo -root -tree | awk '/\("panel" "trayer"\)/ { print $1; exit }')"
    [ -n "$panel" ] || return 1
    for window in $(windows); do
        timeout 5 xwininfo -tree -id "$panel" | grep -q "^ *$(printf '0x%x' "$window") " && return 0
    done
    return 1
}

snapshot() { (cd "$root" && find . -printf '%p %s %T@\n' | sort); }
snapshot >"$work/root-before.txt"

entry_command "Desktop Entry"
LD_PRELOAD="$pam_preload" "${command[@]}" >"$work/run.log" 2>&1 &
pid=$!
wait_for 30 "the main window with the welcome guide over it did not appear" main_window_and_guide
wait_for 30 "no tray icon appeared in the tray" tray_icon

document="$home/Documents/note.txt"
printf 'dear reader\n' >"$document"
entry_command "Desktop Action lock" "$document"
timeout 20 "${command[@]}" || fail "the entry's lock action failed"
sealed() { [ -f "$document.qkeep" ] && [ ! -e "$document" ]; }
wait_for 30 "the lock action did not seal $document" sealed

before="$(windows)"
timeout 20 xdg-open "$document.qkeep" || fail "xdg-open $document.qkeep failed"
new_window() {
    prompt="$(comm -13 <(printf '%s\n' "$before") <(windows) | head -n1)"
    [ -n "$prompt" ]
}
wait_for 30 "opening the container showed no password prompt" new_window
timeout 5 xdotool windowactivate --sync "$prompt" || true
timeout 10 xdotool type --delay 5 "$QK_TEST_LOGIN_PASSWORD"
timeout 5 xdotool key Return
opened() { grep -qxF "$document" "$home/opened.txt" 2>/dev/null; }
wait_for 30 "the opened file did not reach its default application" opened
wait_for 60 "the opened file was not sealed again once nothing used it" sealed
grep -q 'dear reader' "$document.qkeep" && fail "the container holds the plain text"

kill -TERM "$pid"
status=0
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "quietkeep was still running 10 s after SIGTERM"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "quietkeep ended with status $status after SIGTERM"
for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" != "$root/usr/bin/quietkeep" ] || fail "${process#/proc/} is left"
done
# The instance lock's file stays; its lock went with the process.
leftovers="$(cd "$XDG_RUNTIME_DIR" && find . -mindepth 1 ! -type d ! -path ./Quietkeep/instance.lock)"
[ -z "$leftovers" ] || fail "the runtime folder still holds: $leftovers"
snapshot | diff "$work/root-before.txt" - >&2 || fail "running the program changed the installed tree"
echo "check-install: started from the desktop entry, sealed by its action, opened through the MIME type, sealed" \
    "again, ended by SIGTERM: nothing left"
