#!/usr/bin/env bash
# Runs a program with private D-Bus buses and, on request, real services on them; stops all of it afterwards.
#
#   private-buses.sh [OPTIONS] PROGRAM [ARGS...]
#
#   (always)                a private session bus; nothing on it is activated (no service folders)
#   --system                a second private bus used as the system bus
#   --keyring PASSWORD      gnome-keyring-daemon (Secret Service) on the session bus, its login keyring unlocked
#                           with PASSWORD; HOME and XDG_* point at private folders from before the bus starts
#   --system-mock TEMPLATE  a python3-dbusmock template on the system bus (implies --system), e.g. logind,
#                           polkitd; repeatable; TEMPLATE:PARAMS passes PARAMS (JSON) to it
#   --session-mock TEMPLATE a python3-dbusmock template on the session bus, e.g. gnome_screensaver; repeatable
#   --polkit-allow ACTIONS  comma-separated polkit actions the polkitd mock grants (implies --system-mock polkitd)
#   --fprintd [virtual|none] fprintd on the system bus with libfprint's virtual reader, or with no reader at all;
#                           implies the polkitd mock granting net.reactivated.fprint.device.verify and .enroll
#
# The program sees DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS (a dead address without --system),
# QK_BUS_DIR (the private folder; dbusmock logs are QK_BUS_DIR/mock-<template>.log), and with --fprintd virtual
# QK_FPRINT_VIRTUAL_DEVICE (the reader's socket: one connection per command, e.g. "SCAN finger-1").
# Mocks are driven over the bus through their org.freedesktop.DBus.Mock interface (AddMethod, EmitSignal, ...).
#
# In CMake: qk_add_test(tst_x SOURCES ... WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/private-buses.sh --system-mock logind)
# It chains with other wrappers: ... WRAPPER <dir>/private-buses.sh --keyring pw <dir>/pam-env.sh
# Exits 77 (skipped) when a required tool is missing.
set -euo pipefail

python=/usr/bin/python3
want_system=0
keyring_password=""
fprintd_mode=""
system_mocks=()
session_mocks=()
polkit_allow=""
while [ $# -gt 0 ]; do
    case "$1" in
    --system) want_system=1; shift ;;
    --keyring) keyring_password="$2"; shift 2 ;;
    --system-mock) system_mocks+=("$2"); want_system=1; shift 2 ;;
    --session-mock) session_mocks+=("$2"); shift 2 ;;
    --polkit-allow) polkit_allow="${polkit_allow:+$polkit_allow,}$2"; shift 2 ;;
    --fprintd)
        fprintd_mode=virtual
        if [ $# -gt 1 ] && { [ "$2" = virtual ] || [ "$2" = none ]; }; then fprintd_mode="$2"; shift; fi
        shift ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [OPTIONS] PROGRAM [ARGS...]" >&2; exit 2; }

skip() { echo "private-buses.sh: $*" >&2; exit 77; }
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
command -v dbus-send >/dev/null || skip "dbus-send is not installed"
if [ -n "$fprintd_mode" ]; then
    [ -x /usr/libexec/fprintd ] || skip "fprintd is not installed"
    polkit_allow="${polkit_allow:+$polkit_allow,}net.reactivated.fprint.device.verify,net.reactivated.fprint.device.enroll"
fi
if [ -n "$polkit_allow" ]; then
    printf '%s\n' "${system_mocks[@]:-}" | grep -q '^polkitd' || system_mocks+=(polkitd)
    want_system=1
fi
if [ ${#system_mocks[@]} -gt 0 ] || [ ${#session_mocks[@]} -gt 0 ]; then
    "$python" -c 'import dbusmock' 2>/dev/null || skip "python3-dbusmock is not installed"
fi
[ -z "$keyring_password" ] || command -v gnome-keyring-daemon >/dev/null || skip "gnome-keyring is not installed"

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
harness_begin bus
dir="$harness_dir"

# True when NAME has an owner on the bus at ADDRESS.
name_owned() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}

# The well-known name a dbusmock template owns.
template_name() {
    "$python" -c 'import sys, dbusmock.mockobject as m; print(m.load_module(sys.argv[1]).BUS_NAME)' "$1"
}

start_mock() {
    local bus_flag="$1" address="$2" spec="$3"
    local template="${spec%%:*}" params=""
    [ "$spec" = "$template" ] || params="${spec#*:}"
    local args=("$bus_flag" --template "$template")
    [ -z "$params" ] || args+=(-p "$params")
    DBUS_SESSION_BUS_ADDRESS="$session_address" DBUS_SYSTEM_BUS_ADDRESS="$system_address" \
        "$python" -m dbusmock "${args[@]}" >"$dir/mock-$template.log" 2>&1 &
    started "the $template mock" "$dir/mock-$template.log" name_owned "$address" "$(template_name "$template")"
}

if [ -n "$keyring_password" ]; then
    mkdir -p "$dir/home" "$dir/data" "$dir/config" "$dir/cache" "$dir/runtime"
    chmod 700 "$dir/runtime"
    export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
    export XDG_RUNTIME_DIR="$dir/runtime"
fi

start_bus session
session_address="$bus_address"
system_address="unix:path=/nonexistent/qk-no-system-bus"
if [ $want_system -eq 1 ]; then
    start_bus system
    system_address="$bus_address"
fi
export DBUS_SESSION_BUS_ADDRESS="$session_address" DBUS_SYSTEM_BUS_ADDRESS="$system_address" QK_BUS_DIR="$dir"

if [ -n "$keyring_password" ]; then
    printf '%s' "$keyring_password" |
        gnome-keyring-daemon --foreground --unlock --components=secrets >"$dir/keyring.log" 2>&1 &
    started gnome-keyring-daemon "$dir/keyring.log" name_owned "$session_address" org.freedesktop.secrets
fi

for spec in "${system_mocks[@]:-}"; do
    [ -z "$spec" ] || start_mock --system "$system_address" "$spec"
done
for spec in "${session_mocks[@]:-}"; do
    [ -z "$spec" ] || start_mock --session "$session_address" "$spec"
done
if [ -n "$polkit_allow" ]; then
    dbus-send --bus="$system_address" --print-reply --dest=org.freedesktop.PolicyKit1 \
        /org/freedesktop/PolicyKit1/Authority org.freedesktop.DBus.Mock.SetAllowed "array:string:$polkit_allow" >/dev/null
fi

if [ -n "$fprintd_mode" ]; then
    mkdir -p "$dir/fprint-state"
    drivers=virtual_device
    [ "$fprintd_mode" = virtual ] || drivers=none-at-all
    FP_VIRTUAL_DEVICE="$dir/fprint.socket" FP_DRIVERS_WHITELIST="$drivers" STATE_DIRECTORY="$dir/fprint-state" \
        /usr/libexec/fprintd --no-timeout >"$dir/fprintd.log" 2>&1 &
    started fprintd "$dir/fprintd.log" name_owned "$system_address" net.reactivated.Fprint
    [ "$fprintd_mode" != virtual ] || export QK_FPRINT_VIRTUAL_DEVICE="$dir/fprint.socket"
fi

run_program "$@"
