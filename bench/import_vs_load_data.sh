#!/usr/bin/env bash
# Rows per second of a real import (the release program running a saved
# session from the command line: text reader, record loop, MySQL writer with
# array-bound batches) against the server's own bulk path, LOAD DATA LOCAL
# INFILE through the mariadb client, on the same generated file and the same
# InnoDB table, truncated between runs. Also the row-by-row Upsert.
#   [ROUNDS=n] bench/import_vs_load_data.sh [rows]   (default 5 rounds of
#   1000000 rows; prints the best of each and the median of the rounds'
#   ratios)
# Needs build/release/tabulon (scripts/build.sh); starts its own server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-1000000}
program="$root/build/release/tabulon"
[ -x "$program" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }

work=$(mktemp -d /tmp/tabulon-bench.XXXXXX)
cleanup() {
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/xdg"
port=$(bash "$root/scripts/mariadb-throwaway.sh" start "$work/db")
sql() { mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot --local-infile=1 -N -e "$1"; }

echo "generating $rows rows x 8 columns"
python3 - "$work/data.csv" "$rows" <<'PY'
import sys
path, rows = sys.argv[1], int(sys.argv[2])
with open(path, "w", newline="") as f:
    f.write("id,name,qty,price,city,placed,big,note\r\n")
    for i in range(rows):
        f.write(f'{i},name {i % 9973},{i % 100000},{i}.25,"city, O\'Brien {i % 113}",'
                f'2024-02-29 13:45:07,{i * 7919},a longer text value for the last column row {i}\r\n')
PY
ls -l "$work/data.csv" | awk '{printf "file: %.0f MB\n", $5/1048576}'

sql "create database bench; create table bench.t (id int primary key, name varchar(40), qty int, price double,
     city varchar(40), placed datetime, big bigint, note varchar(80)) engine=InnoDB"

now() { date +%s.%N; }
rate() { python3 -c "print(f'{$1/($3-$2):,.0f}')"; }

session() { # load type number
  printf '%s\r\n' '[Load]' 'ConvertType=TxtToTable' 'SourceType=Txt' 'DestType=Table' \
    "SourceFile=$work/data.csv" 'SourceDelimiter=,' 'SourceQuotedBy="' 'SourceHeader=1' \
    'DestSchema=bench' 'DestTable=t' "LoadType=$1" "UpdateKey=id" 'SaveTo=Database Table' \
    'DestFields=id#int##|name#varchar##|qty#int##|price#double##|city#varchar##|placed#datetime#yyyy-mm-dd hh24:mi:ss#|big#bigint##|note#varchar##' \
    'ErrorsToAllow=0' >"$work/s$1.ldr"
  echo "$work/s$1.ldr"
}
run_import() {
  "$program" session="$1" logfile="$work/run.log" server=127.0.0.1 port="$port" username=root database=bench
}

# The machine may be shared: the two loads alternate, round after round,
# and each round's ratio compares runs made side by side.
rounds=${ROUNDS:-5}
loads=(); imports=()
for round in $(seq 1 "$rounds"); do
  sql "truncate table bench.t"
  t0=$(now)
  sql "load data local infile '$work/data.csv' into table bench.t fields terminated by ','
       optionally enclosed by '\"' lines terminated by '\r\n' ignore 1 lines"
  t1=$(now)
  n=$(sql "select count(*) from bench.t"); [ "$n" = "$rows" ] || { echo "LOAD DATA loaded $n rows" >&2; exit 1; }
  load=$(python3 -c "print($rows/($t1-$t0))")

  sql "truncate table bench.t"
  s=$(session 0)
  t0=$(now); run_import "$s"; t1=$(now)
  n=$(sql "select count(*) from bench.t"); [ "$n" = "$rows" ] || { echo "import loaded $n rows" >&2; tail "$work/run.log" >&2; exit 1; }
  import=$(python3 -c "print($rows/($t1-$t0))")
  echo "round $round: LOAD DATA LOCAL $(printf '%.0f' "$load") rows/s, Append $(printf '%.0f' "$import") rows/s, ratio $(python3 -c "print(f'{$import/$load:.2f}')")"
  loads+=("$load"); imports+=("$import")
done
read -r best_load best_import median_ratio < <(python3 - "${loads[*]}" "${imports[*]}" <<'PY'
import sys, statistics
loads = [float(x) for x in sys.argv[1].split()]
imports = [float(x) for x in sys.argv[2].split()]
print(max(loads), max(imports), statistics.median(i / l for l, i in zip(loads, imports)))
PY
)

# Upsert goes row by row: time a part of the file over the loaded table.
upsert_rows=$(( rows / 20 ))
head -n $(( upsert_rows + 1 )) "$work/data.csv" >"$work/part.csv"
s=$(session 3); sed -i "s|^SourceFile=.*|SourceFile=$work/part.csv\r|" "$s"
t0=$(now); run_import "$s"; t1=$(now)
upsert=$(python3 -c "print($upsert_rows/($t1-$t0))")

printf 'LOAD DATA LOCAL INFILE (mariadb client)  %12.0f rows/s   1.00\n' "$best_load"
printf 'Append, batch_operate (tabulon session)  %12.0f rows/s   %.2f  (median of the rounds: %.2f)\n' \
  "$best_import" "$(python3 -c "print($best_import/$best_load)")" "$median_ratio"
printf 'Upsert, one_by_one (tabulon session)     %12.0f rows/s   %.2f\n' "$upsert" "$(python3 -c "print($upsert/$best_load)")"
