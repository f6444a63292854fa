#!/usr/bin/env bash
# Renders every form of the interface under Xvfb into build/screenshots/.
# Forms shown logged on use a throwaway MariaDB started here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh >/dev/null
cmake -S . -B build/tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BUILD_BENCH=OFF >/dev/null
cmake --build build/tools -j4 --target tabulon_screenshots

work=$(mktemp -d /tmp/tabulon-shots.XXXXXX)
cleanup() {
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/mariadb" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
port=$(bash scripts/mariadb-throwaway.sh start "$work/mariadb")
export TABULON_TEST_DB_HOST=127.0.0.1 TABULON_TEST_DB_PORT=$port TABULON_TEST_DB_USER=root TABULON_TEST_DB_PASSWORD=
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME"

rm -rf build/screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/tests/tabulon_screenshots build/screenshots
echo "screenshots: $root/build/screenshots"
