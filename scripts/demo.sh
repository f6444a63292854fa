#!/usr/bin/env bash
# Sets up, builds the release program and runs the main job: the sample file
# examples/sales.csv goes into a table of a throwaway local MariaDB server
# through the saved session examples/sales.ldr, run from the command line
# with no display, as a scheduler would run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh

work=$(mktemp -d /tmp/tabulon-demo.XXXXXX)
cleanup() {
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/xdg"
program="$root/build/release/tabulon"

echo "== starting a throwaway MariaDB server"
port=$(bash scripts/mariadb-throwaway.sh start "$work/mariadb")
logon=(server=127.0.0.1 port="$port" username=root)

echo "== creating the table with the program's SQL-script run"
env -u DISPLAY "$program" sql=examples/create_sales.sql "${logon[@]}" logfile="$work/create.log"

# The saved session names its data file relative to examples/.
sed "s|^SourceFile=.*|SourceFile=$root/examples/sales.csv|" examples/sales.ldr >"$work/sales.ldr"

echo "== tabulon session=sales.ldr logfile=run.log (no display needed)"
status=0
env -u DISPLAY "$program" session="$work/sales.ldr" logfile="$work/run.log" "${logon[@]}" database=tabulon_demo ||
  status=$?
echo "== exit status: $status"
echo "== run.log:"
cat "$work/run.log"
echo "== the table:"
mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot -e \
  "select * from tabulon_demo.sales order by id"
exit "$status"
