#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
set -eu
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-60}"
./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZURI_FUZZ=ON -DZURI_BENCH=OFF -DZURI_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=""
for src in fuzz/fuzz_*.cpp; do targets="$targets $(basename "$src" .cpp)"; done
# Only the fuzz targets: the rest of the project is not built for libFuzzer.
if ! cmake --build build-fuzz -j"$(nproc)" --target $targets >build-fuzz/build.log 2>&1; then
  tail -30 build-fuzz/build.log
  exit 1
fi
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name (${SECONDS_PER_TARGET}s)"
  if ! "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/$name-" "$corpus" 2>"build-fuzz/$name.log"; then
    echo "   FINDING: see build-fuzz/$name.log and build-fuzz/$name-*"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "build-fuzz/$name.log" | sed 's/^/   /'
done
exit $status
