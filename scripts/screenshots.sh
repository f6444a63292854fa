#!/usr/bin/env bash
# Renders every form of the interface under Xvfb into build/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh >/dev/null
cmake -S . -B build/tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BUILD_BENCH=OFF >/dev/null
cmake --build build/tools -j4 --target tabulon_screenshots
rm -rf build/screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/tests/tabulon_screenshots build/screenshots
echo "screenshots: $root/build/screenshots"
