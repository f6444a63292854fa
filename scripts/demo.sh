#!/usr/bin/env bash
# Sets up, builds the release program and runs it once in command-line mode
# with a log file, then prints that log and the start-up lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh

work=$(mktemp -d /tmp/tabulon-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/xdg"

echo "== tabulon logfile=$work/run.log (no display needed)"
status=0
env -u DISPLAY build/release/tabulon logfile="$work/run.log" || status=$?
echo "== exit status: $status"
echo "== $work/run.log:"
cat "$work/run.log" 2>/dev/null || echo "(no lines)"
