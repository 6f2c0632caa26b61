#!/usr/bin/env bash
# Runs a program with PAM answered by pam_wrapper + pam_matrix instead of the system's PAM configuration, with the
# current user's login password known to the test.
#
#   pam-env.sh [--password PW] [--service-file NAME] PROGRAM [ARGS...]
#
# In CMake:  qk_add_test(tst_x SOURCES ... WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh)
# Wrappers chain: WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/private-buses.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
#
# The program sees:
#   LD_PRELOAD=<libpam_wrapper.so> PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=<dir with the one service file NAME>
#   PAM_MATRIX_PASSWD=<passdb holding "<current user>:<PW>:quietkeep">   (a test may point it at another passdb)
#   QK_TEST_LOGIN_PASSWORD=<PW>   (AuthTestSupport::loginPassword() reads it)
# Defaults: PW "quietkeep-test-password", NAME "quietkeep" (NAME "other" shows PAM's fallback service).
# The test program drops pam_wrapper from LD_PRELOAD at start (TestEnvironment::prepare), so the programs it runs
# do not load it.
# Exits 77 (skipped) when pam_wrapper is missing.
set -euo pipefail

password="quietkeep-test-password"
service_file="quietkeep"
while [ $# -gt 0 ]; do
    case "$1" in
    --password) password="$2"; shift 2 ;;
    --service-file) service_file="$2"; shift 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--password PW] [--service-file NAME] PROGRAM [ARGS...]" >&2; exit 2; }

library="" modules=""
if pkg-config --exists pam_wrapper 2>/dev/null; then
    library="$(pkg-config --libs pam_wrapper | tr -d '[:space:]')"
    modules="$(pkg-config --variable=modules pam_wrapper | tr -d '[:space:]')"
fi
if [ ! -f "$library" ] || [ ! -f "$modules/pam_matrix.so" ]; then
    library="$( (ldconfig -p || true) | awk '/libpam_wrapper\.so / && !found { print $NF; found = 1 }')"
    modules="$(dirname "${library:-/nonexistent/x}")/pam_wrapper"
fi
if [ ! -f "$library" ] || [ ! -f "$modules/pam_matrix.so" ]; then
    echo "pam-env.sh: pam_wrapper with pam_matrix is not installed (package libpam-wrapper)" >&2
    exit 77
fi

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
harness_begin pam
dir="$harness_dir"
mkdir "$dir/services"
for type in auth account password session; do
    printf '%s\trequired\t%s\n' "$type" "$modules/pam_matrix.so"
done >"$dir/services/$service_file"
# PAM reads "other" as its default too; where it is not the service under test it knows no one.
if [ "$service_file" != other ]; then
    for type in auth account password session; do
        printf '%s\trequired\t%s passdb=/dev/null\n' "$type" "$modules/pam_matrix.so"
    done >"$dir/services/other"
fi
printf '%s:%s:quietkeep\n' "$(id -un)" "$password" >"$dir/passdb"
chmod 600 "$dir/passdb"

export LD_PRELOAD="$library${LD_PRELOAD:+:$LD_PRELOAD}"
export PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR="$dir/services" PAM_MATRIX_PASSWD="$dir/passdb"
export QK_TEST_LOGIN_PASSWORD="$password"
# pam_wrapper makes its configuration folder, one of a few dozen /tmp/pam.X, as the program starts; programs that
# start at the same moment can take the same folder, and one removes it under the other. So the programs started
# here start one at a time, each once the previous one's folder names it (or it has ended).
exec 9>>"/tmp/qk-pam-wrapper-$(id -u).lock"
flock -w 60 9 || echo "pam-env.sh: starting without the start lock after 60 s" >&2
"$@" 9>&- &
program=$!
harness_pids+=("$program")
for _ in $(seq 200); do
    grep -qsx "$program" /tmp/pam.?/pid && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.025
done
exec 9>&-
wait "$program"
