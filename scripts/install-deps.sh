#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test; only what is missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev
    libssl-dev nlohmann-json3-dev libplist-dev libsecret-1-dev libpam0g-dev
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-screensaver0-dev libxcb-keysyms1-dev libxcb-res0-dev
    libx11-dev libx11-xcb-dev
    # run
    gocryptfs fuse3 tar libarchive-tools lsof adwaita-icon-theme qt6-qpa-plugins
    # test
    xvfb openbox xdotool x11-utils x11-xserver-utils dbus dbus-x11 libpam-wrapper libpam-modules python3 python3-dbusmock python3-gi
    fprintd gnome-keyring libsecret-tools procps trayer desktop-file-utils xdg-utils shared-mime-info
    libfile-mimeinfo-perl dpkg-dev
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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
