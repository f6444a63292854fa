#!/usr/bin/env bash
# Configures and builds the release program: build/release/tabulon
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BUILD_TESTS=OFF "$@"
cmake --build build/release
echo "built: build/release/tabulon"
