#!/bin/sh
# Last line of defence after the folder-vault tests: lazily unmount every gocryptfs volume still mounted below the
# private temporary folder of a test program that has ended (one that crashed cannot do it itself). A running test
# program holds the lock on its folder's ".owner" file; its volumes, and those of other suites running at the same
# time, are left alone.
tmp="${TMPDIR:-/tmp}"
awk -v prefix="$tmp/qk-test-" '
    { for (i = 7; i <= NF; i++) if ($i == "-") break }
    $(i + 1) == "fuse.gocryptfs" && index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo |
while read -r mountpoint; do
    # mountinfo writes a space as \040 and so on
    path=$(printf '%b' "$(printf '%s' "$mountpoint" | sed 's/\\\([0-7][0-7][0-7]\)/\\0\1/g')")
    root="$tmp/$(printf '%s' "${path#"$tmp"/}" | cut -d/ -f1)"
    [ -f "$root/.owner" ] || continue
    /usr/bin/flock -n "$root/.owner" true || continue
    echo "unmounting leftover volume $path"
    /usr/bin/fusermount3 -u -z -- "$path"
done
exit 0
