#!/usr/bin/env bash
# Installs into a staging folder and builds the .deb, then checks what a desktop sees of them:
#   packaging/check-install.sh [BUILD]   (default build/; run from the repository)
# the desktop entry passes desktop-file-validate; with XDG_DATA_DIRS on the staged tree, xdg-mime takes a
# .qkeep file for application/x-quietkeep and names our entry as its default; the package holds the programs,
# the PAM service and the desktop files, and depends on Qt and gocryptfs.
set -euo pipefail
build="${1:-build}"
for tool in desktop-file-validate update-desktop-database update-mime-database xdg-mime dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "check-install: $tool is missing" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/qk-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

make --no-print-directory install BUILD="$build" PREFIX=/usr DESTDIR="$work/root" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "make install failed"; }
root="$work/root"
for file in usr/bin/quietkeep usr/bin/quietkeep-diskimage etc/pam.d/quietkeep \
    usr/share/applications/com.ombrelian.quietkeep.desktop usr/share/mime/packages/com.ombrelian.quietkeep.xml \
    usr/share/icons/hicolor/scalable/apps/com.ombrelian.quietkeep.svg \
    usr/share/icons/hicolor/48x48/apps/com.ombrelian.quietkeep.png \
    usr/share/icons/hicolor/symbolic/apps/com.ombrelian.quietkeep-tray-symbolic.svg \
    usr/share/kio/servicemenus/com.ombrelian.quietkeep.lock.desktop usr/share/nemo/actions/quietkeep-lock.nemo_action \
    "usr/share/quietkeep/nautilus-scripts/Lock with Quietkeep"; do
    [ -e "$root/$file" ] || fail "$file was not installed"
done
[ ! -e "$root/usr/share/mime/mime.cache" ] || fail "a staged install updated the MIME database"
desktop-file-validate "$root/usr/share/applications/com.ombrelian.quietkeep.desktop"

# What a desktop reads once the package's triggers have run.
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"
printf 'QKP2' >"$work/x.qkeep"
mkdir -p "$work/home" "$work/config"
query() {
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$root/usr/share" xdg-mime query "$@"
}
type="$(cd "$work" && query filetype x.qkeep)"
[ "$type" = application/x-quietkeep ] || fail "xdg-mime says $type for x.qkeep"
default="$(query default application/x-quietkeep)"
[ "$default" = com.ombrelian.quietkeep.desktop ] || fail "xdg-mime names '$default' as the default"

make --no-print-directory package BUILD="$build" >"$work/package.log" ||
    { cat "$work/package.log" >&2; fail "make package failed"; }
deb="$(ls -t "$build"/quietkeep_*.deb | head -n1)"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 gocryptfs fuse3; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
contents="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/quietkeep ./usr/bin/quietkeep-diskimage ./etc/pam.d/quietkeep \
    ./usr/share/applications/com.ombrelian.quietkeep.desktop; do
    grep -qF " $file" <<<"$contents" || fail "the package lacks $file"
done
echo "check-install: install, desktop entry, MIME type and package are fine ($deb)"
