#!/bin/sh
# Installs what is missing, builds, and runs every test: the plain build and
# the sanitizer (ASan + UBSan) build, with a private Firebird server on
# 127.0.0.1 for the tests that need one. Exit status is non-zero when anything fails.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
JOBS="$(nproc)"

./scripts/install-deps.sh

# Private Firebird servers on 127.0.0.1, each on a port of its own, for the
# server tests: Firebird's defaults, a legacy-only server without wire
# encryption and a Srp256-only one that requires it; stopped however we leave.
FB_STATE="${ZURI_FB_SERVER_DIR:-$ROOT/build-fbserver}"
trap 'for p in default legacy hardened; do ./scripts/firebird-server.sh stop $p; done' EXIT INT TERM
./scripts/firebird-server.sh start default
./scripts/firebird-server.sh start legacy
./scripts/firebird-server.sh start hardened
. "$FB_STATE/server.env"
. "$FB_STATE/legacy/server.env"
. "$FB_STATE/hardened/server.env"
export ZURI_FB_SERVER_PASSWORD ZURI_FB_SERVER_PORT ZURI_FB_LEGACY_SERVER_PASSWORD ZURI_FB_LEGACY_SERVER_PORT \
  ZURI_FB_HARDENED_SERVER_PASSWORD ZURI_FB_HARDENED_SERVER_PORT

run_suite() {
  dir="$1"; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
  (cd "$dir" && ctest --output-on-failure -j"$JOBS" --timeout 180)
}

echo "== plain build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build (ASan + UBSan)"
# intercept_tls_get_addr=0: this runtime guesses the bounds of dynamic TLS
# blocks (those of the Firebird plugins it loads) from a header it reads in
# front of them; the guess can give a range starting near address 0, and the
# leak check then crashes at exit scanning it. Nothing of ours lives in
# dynamic TLS, so the leak check loses nothing by not tracking it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZURI_SANITIZE=ON -DZURI_BENCH=OFF

echo "== the Debian package under a real systemd"
./scripts/systemd-test.sh
