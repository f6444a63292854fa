#!/usr/bin/env bash
# Configures and builds the release program: build/release/tabulon. A
# compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BUILD_TESTS=OFF -DTABULON_WERROR=ON "$@"
cmake --build build/release
echo "built: build/release/tabulon"
