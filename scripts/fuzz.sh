#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
#
# Every run has a memory limit and a time limit per input, so an input that
# inflates without end (a bomb) or never finishes (a hang) is a finding like
# a crash. Settings from the environment:
#   FUZZ_RSS_LIMIT_MB   memory limit of a target process in MB (default 1024)
#   FUZZ_TIMEOUT        seconds one input may take (default 10)
#   FUZZ_PARALLEL       targets run at the same time (default 1)
#   FUZZ_TARGETS        names of the targets to run (default: all)
set -eu
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-60}"
RSS_LIMIT_MB="${FUZZ_RSS_LIMIT_MB:-1024}"
TIMEOUT="${FUZZ_TIMEOUT:-10}"
PARALLEL="${FUZZ_PARALLEL:-1}"
./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZURI_FUZZ=ON -DZURI_BENCH=OFF -DZURI_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets="${FUZZ_TARGETS:-}"
if [ -z "$targets" ]; then
  for src in fuzz/fuzz_*.cpp; do targets="$targets $(basename "$src" .cpp)"; done
fi
# Only the fuzz targets: the rest of the project is not built for libFuzzer.
if ! cmake --build build-fuzz -j"$(nproc)" --target $targets >build-fuzz/build.log 2>&1; then
  tail -30 build-fuzz/build.log
  exit 1
fi

# Runs one target; its exit status says whether it found something.
run_target() {
  name="$1"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  # exec: the background job's pid is the fuzzer's own, for the trap below.
  exec "build-fuzz/fuzz/$name" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb="$RSS_LIMIT_MB" \
    -timeout="$TIMEOUT" -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" "$corpus" \
    2>"build-fuzz/$name.log"
}

report() {
  name="$1"
  status="$2"
  if [ "$status" -eq 0 ]; then
    echo "== $name: no finding"
  else
    echo "== $name: FINDING (exit $status): see build-fuzz/$name.log and build-fuzz/$name-*"
    grep -E "^==[0-9]+==ERROR|ERROR: libFuzzer|SUMMARY" "build-fuzz/$name.log" | head -3 | sed 's/^/   /'
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb" "build-fuzz/$name.log" |
    sed 's/^/   /'
}

echo "== ${SECONDS_PER_TARGET}s per target, ${RSS_LIMIT_MB} MB, ${TIMEOUT}s per input, $PARALLEL at a time"
overall=0
running=""  # name:pid of each target of the running batch
# A stopped script stops its fuzzers too.
stop_running() { for entry in $running; do kill "${entry#*:}" 2>/dev/null || true; done; }
trap stop_running EXIT
trap 'stop_running; exit 130' INT TERM
set -- $targets
while [ $# -gt 0 ]; do
  running=""
  while [ $# -gt 0 ] && [ "$(echo $running | wc -w)" -lt "$PARALLEL" ]; do
    run_target "$1" &
    running="$running $1:$!"
    shift
  done
  batch="$running"
  for entry in $batch; do
    status=0
    wait "${entry#*:}" || status=$?
    # Reaped: its pid may belong to another process from now on.
    running="$(echo "$running" | sed "s| $entry||")"
    report "${entry%%:*}" "$status"
    [ "$status" -eq 0 ] || overall=1
  done
done
exit $overall
