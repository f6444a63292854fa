#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer + UndefinedBehaviorSanitizer into
# build/asan, starts the servers the tests need, runs ctest, stops them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_SANITIZE=ON -DTABULON_BUILD_BENCH=OFF
cmake --build build/asan

work=$(mktemp -d /tmp/tabulon-test.XXXXXX)
cleanup() {
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(bash scripts/mariadb-throwaway.sh start "$work/mariadb")
export TABULON_TEST_DB_HOST=127.0.0.1
export TABULON_TEST_DB_PORT=$port
export TABULON_TEST_DB_USER=root
export TABULON_TEST_DB_PASSWORD=
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Tests keep their per-user files in a folder of their own.
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME"

cd build/asan
ctest --output-on-failure -j"$(nproc)" --timeout 600
