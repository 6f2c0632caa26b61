#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test; only what is missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format git
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev
    libssl-dev nlohmann-json3-dev libplist-dev libsecret-1-dev libpam0g-dev
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-screensaver0-dev libxcb-keysyms1-dev libxcb-res0-dev
    libx11-dev libx11-xcb-dev
    # run
    gocryptfs fuse3 tar libarchive-tools lsof adwaita-icon-theme qt6-qpa-plugins
    # test
    xvfb openbox xdotool x11-utils x11-apps x11-xserver-utils dbus dbus-x11 libpam-wrapper libpam-modules python3 python3-dbusmock python3-gi
    fprintd gnome-keyring libsecret-tools procps trayer xcompmgr desktop-file-utils xdg-utils shared-mime-info
    libfile-mimeinfo-perl dpkg-dev lintian
    faketime
    # the accessibility walk over AT-SPI
    at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# Another package manager at work (unattended upgrades, a second install) holds apt's locks: wait for it, bounded.
lock_wait="${QK_APT_LOCK_WAIT:-900}" # seconds
deadline=$((SECONDS + lock_wait))
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# apt_get ARGS...: apt-get, retried while another program holds one of its locks, until the deadline.
apt_get() {
    local said=0
    while :; do
        local left=$((deadline - SECONDS))
        [ $left -gt 0 ] || left=1
        if $sudo apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>&1 | tee "$log"; then
            return 0
        fi
        grep -q 'Could not get lock\|Unable to lock\|Unable to acquire the dpkg frontend lock' "$log" || return 1
        if [ $SECONDS -ge $deadline ]; then
            echo "install-deps: the package manager was still busy after ${lock_wait} s; run this again once it is" \
                "done (QK_APT_LOCK_WAIT sets the wait in seconds)" >&2
            return 1
        fi
        [ $said -eq 1 ] || echo "install-deps: another program is using the package manager; waiting for it" \
            "(at most ${lock_wait} s)"
        said=1
        sleep 5
    done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
