#!/usr/bin/env bash
# Installs into a staging folder and builds the .deb, then checks what a desktop and Debian's tools see of them:
#   packaging/check-install.sh [BUILD]   (default build/; run from the repository)
# the desktop entry passes desktop-file-validate; with XDG_DATA_DIRS on the staged tree, xdg-mime takes a
# .qkeep file for application/x-quietkeep and names our entry as its default; the staged program, started as the
# menu starts it, seals and opens through the entry and the MIME type and leaves nothing behind
# (packaging/check-run.sh, in a private X session); `make uninstall`'s manifest removes the whole staged install.
# The package holds the programs, the PAM service as a conffile, the desktop files, the copyright and the
# changelog of its version, depends on Qt and gocryptfs, and passes lintian (stripped programs among much else;
# warnings fail too, and the overrides say why each one left is right); dpkg, in a root of its own, keeps a
# changed PAM service over a reinstall and leaves nothing after a purge.
set -euo pipefail
build="${1:-build}"
for tool in desktop-file-validate update-desktop-database update-mime-database xdg-mime dpkg-deb dpkg lintian \
    dpkg-parsechangelog; do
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
    "usr/share/quietkeep/nautilus-scripts/Lock with Quietkeep" usr/share/quietkeep/thunar/uca.xml \
    usr/share/doc/quietkeep/copyright usr/share/doc/quietkeep/changelog.gz usr/share/lintian/overrides/quietkeep; do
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

# The staged program as a desktop starts it, in a private X session with a tray, PAM answered by pam_wrapper.
tests/harness/x11-session.sh --tray tests/harness/pam-env.sh packaging/check-run.sh "$root" "$work" ||
    fail "the staged program did not run as a desktop runs it"

# `make uninstall` removes from the stage everything the staged install put there (the caches made above aside),
# and nothing of the live system's.
grep -qx "$root/usr/bin/quietkeep" "$build/installed-files.txt" || fail "the install's list does not name the stage"
make --no-print-directory uninstall BUILD="$build" PREFIX="$root/usr" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "make uninstall failed"; }
find "$root/usr/share/mime" -mindepth 1 ! -path "$root/usr/share/mime/packages*" -delete
rm -f "$root/usr/share/applications/mimeinfo.cache"
left="$(find "$root" ! -type d)"
[ -z "$left" ] || fail "make uninstall left: $left"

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
[ "$(dpkg-deb --info "$deb" conffiles)" = /etc/pam.d/quietkeep ] || fail "the PAM service is not the one conffile"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian found faults in the package"; }

# dpkg in a root of its own (no maintainer scripts run; there are none): install, reinstall over a changed PAM
# service, remove, purge.
dpkg_root="$work/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
touch "$dpkg_root/var/lib/dpkg/status"
in_root() {
    dpkg --root="$dpkg_root" --log="$work/dpkg.log" --force-not-root --force-depends "$@" </dev/null \
        >>"$work/dpkg-out.log" 2>&1 || { cat "$work/dpkg-out.log" >&2; fail "dpkg $* failed in its own root"; }
}
in_root --install "$deb"
zcat "$dpkg_root/usr/share/doc/quietkeep/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's newest entry is not the package's version"
echo '# changed here' >>"$dpkg_root/etc/pam.d/quietkeep"
in_root --install "$deb"
grep -q '^# changed here' "$dpkg_root/etc/pam.d/quietkeep" || fail "reinstalling overwrote a changed PAM service"
in_root --remove quietkeep
[ -f "$dpkg_root/etc/pam.d/quietkeep" ] || fail "removing (not purging) the package took the conffile"
in_root --purge quietkeep
left="$(cd "$dpkg_root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path './var/lib/dpkg*')"
[ -z "$left" ] || fail "a purge of the package left: $left"

tail -n 3 "$work/lintian.log"
echo "check-install: install, desktop entry, MIME type, program run, uninstall and package are fine" \
    "($deb, $(du -h "$deb" | cut -f1))"
