#!/bin/sh
# Installs what is missing, builds, sets up a demo installation in ./demo
# (executable, support library, Logs/, config.xml and an embedded database
# with the settings table) and runs the service there in the foreground
# until Ctrl-C. The service log is demo/Logs/zurivezazoro.txt.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zurivezazoro  # builds libKorvato.so with it

mkdir -p demo/Logs
[ -f demo/demo.fdb ] || ./scripts/make-demo-db.sh demo
cp build/zurivezazoro demo/zurivezazoro
cp build/libKorvato.so demo/
# The laboratory's machines run with the Brazilian locale; use it unless the
# caller chose one (the start checks the locale's short date format).
if [ -z "${LC_ALL:-}" ] && [ -z "${LANG:-}" ]; then
  export LANG=pt_BR.UTF-8
fi
echo "Demo installation in $(pwd)/demo; service log: demo/Logs/zurivezazoro.txt"
echo "Running the service in the foreground; stop it with Ctrl-C."
exec ./demo/zurivezazoro
