#!/usr/bin/env bash
# Rows per second of a real import (a saved session run from the command
# line: text reader, record loop, MySQL writer) against the server's own bulk
# path, LOAD DATA LOCAL INFILE through the mariadb client, on the same
# generated file and the same InnoDB table, truncated between runs. Each
# write method is timed: "batch_operate" (array-bound batches, the program's
# own choice for Append), and, with the write method set on the writer
# (bench/BenchWriteMethod, the same program otherwise), "loader" (LOAD DATA
# LOCAL fed from memory), "values_array" (multi-row INSERT statements) and
# "simple_upsert" (update, then insert). Every import must store what LOAD
# DATA stored (same row count, same table checksum). Three shapes of file:
#   plain  8 columns, the datetime column with a date format in the session;
#   mixed  id INT, big BIGINT, amount DECIMAL(12,2), a VARCHAR(40),
#          b VARCHAR(200), d DATE, dt DATETIME, x DOUBLE; ISO dates with no
#          date format in the session, about 10% of the fields quoted;
#   dirty  the mixed shape, but 2 rows in 100 repeat the id of an earlier row
#          with values of their own: row i with i % 100 == 50 repeats row
#          i - 37 (the same 1000-row batch), row i with i % 100 == 90 and
#          i >= 2000 repeats row i - 1503 (an earlier batch): 19,980 repeats
#          in 1,000,000 rows. LOAD DATA LOCAL skips them (the first occurrence
#          stays); every import must reject exactly those rows (its
#          rejected-rows file and its log's count) and store what LOAD DATA
#          stored. The session allows any number of errors (ErrorsToAllow=-1).
#          Only batch_operate and loader run on it: values_array would write
#          every statement again row by row, and simple_upsert would update
#          the first row with the repeat's values instead of rejecting it.
#   halfbad id INT, n INT, note VARCHAR(40) with CHECK (n >= 0): every second
#          row has n = -1 and is refused (LOAD DATA LOCAL skips it; every
#          import must reject exactly those rows, as for dirty). Beside LOAD
#          DATA it is timed against the mariadb client writing each row
#          alone (one INSERT per row, autocommit, from a file of statements,
#          errors skipped with --force), and the imports' ratio to that
#          client is reported too. Only batch_operate and loader run on it.
#   wide   id INT, note MEDIUMTEXT: a 100 KB note every 37th row, a short one
#          otherwise, 150,000 rows (WIDE_ROWS) whatever the rows asked for,
#          batch_operate only, with "WriteBufferMB" in [App] of the program's
#          conf.ini set to WIDE_BUFFER_MB (default 64, the program's own
#          default). Its peak RSS must stay within WriteBufferMB +
#          WIDE_OVERHEAD_MB (default 64 MB: the program and its libraries,
#          the reader's buffers, the parameter arrays' and record lists' own
#          structures, the server's answers): a line with FAIL, and exit
#          status 1 at the end, when it does not.
# For plain and mixed, each round also times LOAD DATA LOCAL run side by side
# on PARALLEL_LOADS sessions (default 3; 0: not timed), each loading every
# PARALLEL_LOADS-th block of 3000 rows of the file: the server's own bulk
# path spread over as many sessions as the import's, reported as "LOAD DATA
# xN" with the imports' ratio to it (how near the server's own side-by-side
# ceiling an import comes).
#   replace the plain file loaded by Replace into a table that holds its
#          1,000,000 rows (ROWS rows) already, beside an Append of it into the
#          same table emptied, run by run (batch_operate, the first number of
#          SESSIONS): rows/s of each, the median of the rounds, and the median
#          of the rounds' ratios of the Replace's time to the Append's. Both
#          must store what LOAD DATA stored.
# Also the row-by-row Upsert (plain shape).
# Each import runs once for every number of write sessions in SESSIONS, with
# "WriteSessions" in [App] of the program's conf.ini set to it before the run
# (1: everything on one connection), and is reported as method/s<n>.
#   [ROUNDS=n] [SHAPES="plain mixed dirty halfbad"] [METHODS="loader batch_operate ..."]
#   [SESSIONS="3 1"] [PROGRAM=path] [BENCH_PROGRAM=path]
#   bench/import_vs_load_data.sh [rows]
#   (default 5 rounds of 1000000 rows per shape, SESSIONS="3"; prints the best
#   of each and the median of the rounds' ratios to LOAD DATA in the same
#   round, each run's peak RSS, and the load average of each round)
# Needs build/release/tabulon and build/release/bench/BenchWriteMethod
# (scripts/build.sh builds both); starts its own server, database "bench".
#   DB_PORT=<port> bench/import_vs_load_data.sh [rows]
#   runs against the server already listening on 127.0.0.1:<port> (user root,
#   empty password, local-infile on) instead, for example node 1 of the
#   throwaway Galera cluster (scripts/galera-throwaway.sh start DIR prints its
#   nodes' ports, node 1 first); its tables go to a database of their own,
#   tabulon_bench_<pid>, dropped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-1000000}
program=${PROGRAM:-"$root/build/release/tabulon"}
bench_program=${BENCH_PROGRAM:-"$root/build/release/bench/BenchWriteMethod"}
methods=${METHODS:-loader batch_operate values_array simple_upsert}
write_sessions=${SESSIONS:-3}
for n in $write_sessions; do
  case $n in ''|*[!0-9]*) echo "SESSIONS: \"$n\" is not a number of sessions" >&2; exit 1 ;; esac
done
[ -x "$program" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
case " $methods " in *" loader "*|*" values_array "*|*" simple_upsert "*)
  [ -x "$bench_program" ] || { echo "build first: scripts/build.sh (needs $bench_program)" >&2; exit 1; } ;;
esac

case ${DB_PORT:-} in
  '') db=bench ;;
  *[!0-9]*) echo "DB_PORT: \"$DB_PORT\" is not a port" >&2; exit 1 ;;
  *) db=tabulon_bench_$$ ;;
esac
work=$(mktemp -d /tmp/tabulon-bench.XXXXXX)
cleanup() {
  if [ -n "${DB_PORT:-}" ]; then
    sql "drop database if exists $db" >/dev/null 2>&1 || true
  else
    bash "$root/scripts/mariadb-throwaway.sh" stop "$work/db" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/xdg"
if [ -n "${DB_PORT:-}" ]; then
  port=$DB_PORT
else
  port=$(bash "$root/scripts/mariadb-throwaway.sh" start "$work/db")
fi
sql() { mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot --local-infile=1 -N -e "$1"; }

now() { date +%s.%N; }

generate() { # shape; prints the number of rows that repeat an earlier row's id
  python3 - "$work/$1.csv" "$rows" "$1" <<'PY'
import sys
path, rows, shape = sys.argv[1], int(sys.argv[2]), sys.argv[3]
repeats = 0
with open(path, "w", newline="") as f:
    if shape == "halfbad":
        # The statements the mariadb client runs one by one.
        with open(path[:-4] + ".sql", "w") as q:
            f.write("id,n,note\r\n")
            for i in range(rows):
                n = -1 if i % 2 else i
                f.write(f"{i},{n},note of row {i}\r\n")
                q.write(f"insert into halfbad values ({i},{n},'note of row {i}');\n")
                repeats += i % 2
    elif shape == "plain":
        f.write("id,name,qty,price,city,placed,big,note\r\n")
        for i in range(rows):
            f.write(f'{i},name {i % 9973},{i % 100000},{i}.25,"city, O\'Brien {i % 113}",'
                    f'2024-02-29 13:45:07,{i * 7919},a longer text value for the last column row {i}\r\n')
    else:
        f.write("id,big,amount,a,b,d,dt,x\r\n")
        for i in range(rows):
            key = i
            if shape == "dirty":
                # Each repeat's original (i % 100 == 13 or 87) is no repeat.
                if i % 100 == 50:
                    key = i - 37
                elif i % 100 == 90 and i >= 2000:
                    key = i - 1503
                if key != i:
                    repeats += 1
            a = f'"label, {i % 997}"' if i % 5 == 0 else f"label {i % 997}"
            b = (f'"a ""quoted"" description of row {i}, with commas"' if i % 3 == 0
                 else f"a longer description of row {i} for the wide column")
            d = f"20{i % 30:02d}-{1 + i % 12:02d}-{1 + i % 28:02d}"
            dt = f"{d} {i % 24:02d}:{i % 60:02d}:{(i * 7) % 60:02d}"
            f.write(f"{key},{i * 7919 - 3000000000},{(i % 1000000) / 100:.2f},{a},{b},{d},{dt},{i / 7:.6f}\r\n")
if shape == "dirty" and rows == 1000000 and repeats != 19980:
    sys.exit(f"{repeats} repeated keys in 1000000 rows, not 19980")
print(repeats)
PY
}

table_sql() { # shape
  if [ "$1" = halfbad ]; then
    echo "create table $db.halfbad (id int primary key, n int, note varchar(40),
     constraint n_not_negative check (n >= 0)) engine=InnoDB"
  elif [ "$1" = plain ]; then
    echo "create table $db.plain (id int primary key, name varchar(40), qty int, price double,
     city varchar(40), placed datetime, big bigint, note varchar(80)) engine=InnoDB"
  else
    echo "create table $db.$1 (id int primary key, big bigint, amount decimal(12,2), a varchar(40),
     b varchar(200), d date, dt datetime, x double) engine=InnoDB"
  fi
}

session() { # shape, load type number, file
  local fields
  if [ "$1" = halfbad ]; then
    fields='id#int##|n#int##|note#varchar##'
  elif [ "$1" = plain ]; then
    fields='id#int##|name#varchar##|qty#int##|price#double##|city#varchar##|placed#datetime#yyyy-mm-dd hh24:mi:ss#|big#bigint##|note#varchar##'
  else
    fields='id#int##|big#bigint##|amount#decimal##|a#varchar##|b#varchar##|d#date##|dt#datetime##|x#double##'
  fi
  printf '%s\r\n' '[Load]' 'ConvertType=TxtToTable' 'SourceType=Txt' 'DestType=Table' \
    "SourceFile=$3" 'SourceDelimiter=,' 'SourceQuotedBy="' 'SourceHeader=1' \
    "DestSchema=$db" "DestTable=$1" "LoadType=$2" "UpdateKey=id" 'SaveTo=Database Table' \
    "DestFields=$fields" "ErrorsToAllow=$(case $1 in dirty|halfbad) echo -1 ;; *) echo 0 ;; esac)" >"$work/s-$1-$2.ldr"
  echo "$work/s-$1-$2.ldr"
}
# A program keeps its conf.ini and rejected-rows files in $XDG_DATA_HOME/<the
# name of its executable>: tabulon, or BenchWriteMethod for the forced methods.
data_dir() { echo "$XDG_DATA_HOME/$(basename "$(readlink -f "$1")")"; }
set_write_sessions() { # n, program: "WriteSessions" in [App] of its conf.ini, the rest kept
  local dir
  dir=$(data_dir "$2")
  mkdir -p "$dir"
  python3 - "$dir/conf.ini" "$1" <<'PY'
import os, sys
path, n = sys.argv[1], sys.argv[2]
lines = open(path, newline="").read().splitlines() if os.path.exists(path) else []
out, section, done = [], None, False
for line in lines:
    t = line.strip()
    if t.startswith("[") and t.endswith("]"):
        if section == "app" and not done:
            out.append(f"WriteSessions={n}"); done = True
        section = t[1:-1].strip().lower()
    elif section == "app" and t.split("=", 1)[0].strip().lower() == "writesessions":
        if not done:
            out.append(f"WriteSessions={n}"); done = True
        continue
    out.append(line)
if not done:
    if section != "app":
        out.append("[App]")
    out.append(f"WriteSessions={n}")
with open(path, "w", newline="") as f:
    f.write("".join(l + "\r\n" for l in out))
PY
}
set_app_key() { # key, value (empty: the key removed), program: in [App] of its conf.ini, the rest kept
  local dir
  dir=$(data_dir "$3")
  mkdir -p "$dir"
  python3 - "$dir/conf.ini" "$1" "$2" <<'PY'
import os, sys
path, key, value = sys.argv[1:4]
lines = open(path, newline="").read().splitlines() if os.path.exists(path) else []
out, section, app = [], None, False
for line in lines:
    t = line.strip()
    if t.startswith("[") and t.endswith("]"):
        section = t[1:-1].strip().lower()
        app = app or section == "app"
    elif section == "app" and t.split("=", 1)[0].strip().lower() == key.lower():
        continue
    out.append(line)
    if value and section == "app" and t.lower() == "[app]":
        out.append(f"{key}={value}")
if value and not app:
    out += ["[App]", f"{key}={value}"]
with open(path, "w", newline="") as f:
    f.write("".join(l + "\r\n" for l in out))
PY
}

generate_wide() { # file
  python3 - "$1" "${WIDE_ROWS:-150000}" <<'PY'
import sys
path, rows = sys.argv[1], int(sys.argv[2])
big = "x" * 100000
with open(path, "w", newline="") as f:
    f.write("id,note\r\n")
    for i in range(rows):
        f.write(f"{i},{i}:{big if i % 37 == 0 else 'a short note'}\r\n")
PY
}

# The wide shape (see above); returns 1 when a run's peak RSS exceeds the
# bound.
run_wide() {
  local rows=${WIDE_ROWS:-150000} mb=${WIDE_BUFFER_MB:-64} overhead=${WIDE_OVERHEAD_MB:-64}
  local csv="$work/wide.csv" s t0 t1 load reference n n_rows status rate rss verdict failed=0
  echo "generating $rows rows of the wide shape (a 100 KB note every 37th row)"
  generate_wide "$csv"
  ls -l "$csv" | awk '{printf "file: %.0f MB\n", $5/1048576}'
  sql "create table $db.wide (id int primary key, note mediumtext) engine=InnoDB"
  t0=$(now)
  sql "load data local infile '$csv' into table $db.wide fields terminated by ','
       lines terminated by '\r\n' ignore 1 lines"
  t1=$(now)
  load=$(python3 -c "print($rows/($t1-$t0))")
  reference=$(sql "checksum table $db.wide" | awk '{print $2}')
  s="$work/s-wide.ldr"
  printf '%s\r\n' '[Load]' 'ConvertType=TxtToTable' 'SourceType=Txt' 'DestType=Table' \
    "SourceFile=$csv" 'SourceDelimiter=,' 'SourceQuotedBy="' 'SourceHeader=1' \
    "DestSchema=$db" 'DestTable=wide' 'LoadType=0' 'SaveTo=Database Table' \
    'DestFields=id#int##|note#mediumtext##' 'ErrorsToAllow=0' >"$s"
  for n in $write_sessions; do
    set_write_sessions "$n" "$program"
    set_app_key WriteBufferMB "$mb" "$program"
    sql "truncate table $db.wide"
    status=0
    t0=$(now); /usr/bin/time -q -f '%M %U %S' -o "$work/rss" "$program" session="$s" logfile="$work/run.log" \
      server=127.0.0.1 port="$port" username=root database="$db" || status=$?; t1=$(now)
    set_app_key WriteBufferMB "" "$program"
    [ "$status" = 0 ] || { echo "wide/s$n exited with status $status" >&2; tail "$work/run.log" >&2; exit 1; }
    n_rows=$(sql "select count(*) from $db.wide")
    [ "$n_rows" = "$rows" ] || { echo "wide/s$n loaded $n_rows rows, not $rows" >&2; exit 1; }
    [ "$(sql "checksum table $db.wide" | awk '{print $2}')" = "$reference" ] ||
      { echo "wide/s$n stored other values than LOAD DATA" >&2; exit 1; }
    rate=$(python3 -c "print($rows/($t1-$t0))")
    rss=$(awk '{printf "%d", $1/1024}' "$work/rss")
    verdict=ok
    [ "$rss" -le $(( mb + overhead )) ] || { verdict=FAIL; failed=1; }
    summary+=("$(printf 'wide   %-18s %10.0f rows/s   LOAD DATA LOCAL %10.0f rows/s   ratio %.2f   peak RSS %d MB, WriteBufferMB %d + overhead %d = %d MB: %s' \
      "batch_operate/s$n" "$rate" "$load" "$(python3 -c "print($rate/$load)")" "$rss" "$mb" "$overhead" $(( mb + overhead )) "$verdict")")
  done
  return $failed
}

# The replace shape (see above).
run_replace() {
  local csv="$work/plain.csv" t0 t1 n a r reference appends=() replaces=() ratios=()
  [ -f "$csv" ] || { echo "generating $rows rows of the plain shape"; generate plain >/dev/null; }
  sql "$(table_sql plain | sed "s/$db\.plain/$db.replaced/")"
  sql "load data local infile '$csv' into table $db.replaced fields terminated by ','
       optionally enclosed by '\"' lines terminated by '\r\n' ignore 1 lines"
  reference=$(sql "checksum table $db.replaced" | awk '{print $2}')
  local append replace
  append=$(session plain 0 "$csv"); sed -i 's/^DestTable=plain\r$/DestTable=replaced\r/' "$append"
  mv "$append" "$work/s-replaced-0.ldr"; append="$work/s-replaced-0.ldr"
  replace=$(session plain 1 "$csv"); sed -i 's/^DestTable=plain\r$/DestTable=replaced\r/' "$replace"
  mv "$replace" "$work/s-replaced-1.ldr"; replace="$work/s-replaced-1.ldr"
  set -- $write_sessions; set_write_sessions "$1" "$program"
  for round in $(seq 1 "$rounds"); do
    sql "truncate table $db.replaced"
    t0=$(now); run_import "$append" || { echo "the Append exited with status $?" >&2; tail "$work/run.log" >&2; exit 1; }; t1=$(now)
    a=$(python3 -c "print($t1-$t0)")
    n=$(sql "select count(*) from $db.replaced"); [ "$n" = "$rows" ] || { echo "the Append loaded $n rows" >&2; exit 1; }
    [ "$(sql "checksum table $db.replaced" | awk '{print $2}')" = "$reference" ] ||
      { echo "the Append stored other values than LOAD DATA" >&2; exit 1; }
    # The table holds every row now: the Replace removes them and loads them again.
    t0=$(now); run_import "$replace" || { echo "the Replace exited with status $?" >&2; tail "$work/run.log" >&2; exit 1; }; t1=$(now)
    r=$(python3 -c "print($t1-$t0)")
    n=$(sql "select count(*) from $db.replaced"); [ "$n" = "$rows" ] || { echo "the Replace left $n rows" >&2; exit 1; }
    [ "$(sql "checksum table $db.replaced" | awk '{print $2}')" = "$reference" ] ||
      { echo "the Replace stored other values than LOAD DATA" >&2; exit 1; }
    grep -q "Replace: $rows rows that the table" "$work/run.log" ||
      { echo "the Replace's log does not count the $rows rows removed" >&2; tail "$work/run.log" >&2; exit 1; }
    appends+=("$(python3 -c "print($rows/$a)")")
    replaces+=("$(python3 -c "print($rows/$r)")")
    ratios+=("$(python3 -c "print($r/$a)")")
    printf 'replace round %d (load %s): Append into the empty table %.0f rows/s, Replace of the full table %.0f rows/s, time ratio %.3f\n' \
      "$round" "$(cut -d' ' -f1 /proc/loadavg)" "${appends[-1]}" "${replaces[-1]}" "${ratios[-1]}"
  done
  summary+=("$(python3 - "${appends[*]}" "${replaces[*]}" "${ratios[*]}" <<'PY'
import sys, statistics
a, r, q = ([float(x) for x in arg.split()] for arg in sys.argv[1:4])
print(f"replace Append into an empty table {statistics.median(a):10.0f} rows/s   Replace of a table holding "
      f"them {statistics.median(r):10.0f} rows/s   (medians of {len(a)})   median time ratio Replace/Append {statistics.median(q):.3f}")
PY
)")
}

best_and_median() { # baseline rates, import rates (a round each, in order): the best of each, the median ratio
  python3 - "$1" "$2" <<'PY'
import sys, statistics
base = [float(x) for x in sys.argv[1].split()]
rates = [float(x) for x in sys.argv[2].split()]
print(max(base), max(rates), statistics.median(r / b for b, r in zip(base, rates)))
PY
}

run_import() {
  "$program" session="$1" logfile="$work/run.log" server=127.0.0.1 port="$port" username=root database="$db"
}

sql "create database $db"
shapes=${SHAPES:-plain mixed dirty}
rounds=${ROUNDS:-5}
summary=()
wide_failed=0
for shape in $shapes; do
  if [ "$shape" = wide ]; then run_wide || wide_failed=1; continue; fi
  if [ "$shape" = replace ]; then run_replace; continue; fi
  echo "generating $rows rows of the $shape shape"
  repeats=$(generate "$shape")
  stored=$(( rows - repeats ))
  [ "$shape" = dirty ] && echo "rows repeating an earlier row's id: $repeats"
  [ "$shape" = halfbad ] && echo "rows the CHECK refuses: $repeats"
  ls -l "$work/$shape.csv" | awk '{printf "file: %.0f MB\n", $5/1048576}'
  sql "$(table_sql "$shape")"
  # The machine may be shared: the loads alternate, round after round, and
  # each round's ratios compare runs made side by side.
  shape_methods=$methods
  if [ "$shape" = dirty ] || [ "$shape" = halfbad ]; then
    shape_methods=
    for method in $methods; do
      case $method in batch_operate|loader) shape_methods+="$method " ;; *) echo "$shape: $method skipped" ;; esac
    done
  fi
  parallel=${PARALLEL_LOADS:-3}
  case $parallel in ''|*[!0-9]*) echo "PARALLEL_LOADS: \"$parallel\" is not a number" >&2; exit 1 ;; esac
  [ "$shape" = plain ] || [ "$shape" = mixed ] || parallel=0
  if [ "$parallel" -gt 0 ]; then
    # The file's rows in PARALLEL_LOADS files of alternate 3000-row blocks.
    tail -n +2 "$work/$shape.csv" | awk -v n="$parallel" -v dir="$work" -v shape="$shape" \
      '{ print > (dir "/" shape ".part" (int((NR - 1) / 3000) % n)) }'
  fi
  runs=()
  for method in $shape_methods; do for n in $write_sessions; do runs+=("$method/s$n"); done; done
  loads=()
  sides=()
  clients=()
  declare -A rates=()
  for round in $(seq 1 "$rounds"); do
    sql "truncate table $db.$shape"
    t0=$(now)
    sql "load data local infile '$work/$shape.csv' into table $db.$shape fields terminated by ','
         optionally enclosed by '\"' lines terminated by '\r\n' ignore 1 lines"
    t1=$(now)
    n=$(sql "select count(*) from $db.$shape"); [ "$n" = "$stored" ] || { echo "LOAD DATA loaded $n rows" >&2; exit 1; }
    load=$(python3 -c "print($rows/($t1-$t0))")
    loads+=("$load")
    reference=$(sql "checksum table $db.$shape" | awk '{print $2}')
    line="$shape round $round (load $(cut -d' ' -f1 /proc/loadavg)): LOAD DATA LOCAL $(printf '%.0f' "$load") rows/s"
    side=
    if [ "$parallel" -gt 0 ]; then
      sql "truncate table $db.$shape"
      t0=$(now)
      for k in $(seq 0 $(( parallel - 1 ))); do
        [ -f "$work/$shape.part$k" ] || continue
        sql "load data local infile '$work/$shape.part$k' into table $db.$shape fields terminated by ','
             optionally enclosed by '\"' lines terminated by '\r\n'" &
      done
      wait
      t1=$(now)
      n=$(sql "select count(*) from $db.$shape"); [ "$n" = "$stored" ] || { echo "LOAD DATA x$parallel loaded $n rows" >&2; exit 1; }
      [ "$(sql "checksum table $db.$shape" | awk '{print $2}')" = "$reference" ] ||
        { echo "LOAD DATA x$parallel stored other values than LOAD DATA ($shape)" >&2; exit 1; }
      side=$(python3 -c "print($rows/($t1-$t0))")
      sides+=("$side")
      line+=", LOAD DATA x$parallel $(printf '%.0f' "$side") rows/s"
    fi
    client=
    if [ "$shape" = halfbad ]; then
      # The mariadb client, one INSERT per row, each committed alone.
      sql "truncate table $db.$shape"
      t0=$(now)
      mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot --force "$db" \
        <"$work/$shape.sql" >/dev/null 2>&1 || true
      t1=$(now)
      n=$(sql "select count(*) from $db.$shape"); [ "$n" = "$stored" ] || { echo "the client stored $n rows" >&2; exit 1; }
      client=$(python3 -c "print($rows/($t1-$t0))")
      clients+=("$client")
      line+=", client row by row $(printf '%.0f' "$client") rows/s"
    fi
    s=$(session "$shape" 0 "$work/$shape.csv")
    for label in "${runs[@]}"; do
      method=${label%/s*}
      if [ "$method" = batch_operate ]; then
        exe=$program  # the program's own choice for Append
        run=("$exe")
      else
        exe=$bench_program
        run=(env TABULON_BENCH_WRITE_METHOD="$method" "$exe")
      fi
      set_write_sessions "${label##*/s}" "$exe"
      sql "truncate table $db.$shape"
      rm -f "$work/run.log" "$(data_dir "$exe")/$shape"_bad*
      # The exit status is 1 when any row was rejected.
      status=0
      t0=$(now); /usr/bin/time -q -f '%M %U %S' -o "$work/rss" "${run[@]}" session="$s" logfile="$work/run.log" \
        server=127.0.0.1 port="$port" username=root database="$db" || status=$?; t1=$(now)
      [ "$status" = $(( repeats > 0 )) ] ||
        { echo "$label exited with status $status" >&2; tail "$work/run.log" >&2; exit 1; }
      n=$(sql "select count(*) from $db.$shape")
      [ "$n" = "$stored" ] || { echo "$label loaded $n rows, not $stored" >&2; tail "$work/run.log" >&2; exit 1; }
      [ "$(sql "checksum table $db.$shape" | awk '{print $2}')" = "$reference" ] ||
        { echo "$label stored other values than LOAD DATA ($shape)" >&2; exit 1; }
      if [ "$repeats" -gt 0 ]; then
        # The rejected-rows file holds the header and one line per row.
        bad=$(cat "$(data_dir "$exe")/$shape"_bad* 2>/dev/null | grep -c . || true)
        logged=$(grep -o '[0-9]* rows can not convert' "$work/run.log" | tail -1 | cut -d' ' -f1)
        [ "$bad" = $(( repeats + 1 )) ] && [ "$logged" = "$repeats" ] ||
          { echo "$label rejected ${logged:-no} rows (log), $bad lines in the rejected-rows file; $repeats repeat a key" >&2
            tail "$work/run.log" >&2; exit 1; }
      fi
      rate=$(python3 -c "print($rows/($t1-$t0))")
      rates[$label]+="$rate "
      line+=", $label $(printf '%.0f' "$rate") ($(python3 -c "print(f'{$rate/$load:.2f}')")"
      [ -n "$side" ] && line+=", $(python3 -c "print(f'{$rate/$side:.2f}')") x LOAD DATA x$parallel"
      [ -n "$client" ] && line+=", $(python3 -c "print(f'{$rate/$client:.2f}')") x the client"
      line+=", "
      line+="$(awk '{printf "%d MB, CPU %.1f s", $1/1024, $2+$3}' "$work/rss"))"
    done
    echo "$line"
  done
  for label in "${runs[@]}"; do
    read -r best_load best median_ratio < <(best_and_median "${loads[*]}" "${rates[$label]}")
    summary+=("$(printf '%-6s %-18s %10.0f rows/s   LOAD DATA LOCAL %10.0f rows/s   median ratio %.2f' \
      "$shape" "$label" "$best" "$best_load" "$median_ratio")")
    if [ "${#sides[@]}" -gt 0 ]; then
      read -r best_side best side_ratio < <(best_and_median "${sides[*]}" "${rates[$label]}")
      summary+=("$(printf '%-6s %-18s %10.0f rows/s   LOAD DATA x%-2d     %10.0f rows/s   median ratio %.2f' \
        "$shape" "$label" "$best" "$parallel" "$best_side" "$side_ratio")")
    fi
    if [ "${#clients[@]}" -gt 0 ]; then
      read -r best_client best client_ratio < <(best_and_median "${clients[*]}" "${rates[$label]}")
      summary+=("$(printf '%-6s %-18s %10.0f rows/s   client row by row %10.0f rows/s   median ratio %.2f' \
        "$shape" "$label" "$best" "$best_client" "$client_ratio")")
    fi
  done
  unset rates
done
printf '%s\n' "${summary[@]}"
[ "$wide_failed" = 0 ] || { echo "FAIL: the wide shape's peak RSS exceeded WriteBufferMB + the overhead" >&2; exit 1; }

# Upsert goes row by row: time a part of the plain file over the loaded table.
case " $shapes " in *" plain "*)
  upsert_rows=$(( rows / 20 ))
  head -n $(( upsert_rows + 1 )) "$work/plain.csv" >"$work/part.csv"
  s=$(session plain 3 "$work/part.csv")
  set -- $write_sessions; set_write_sessions "$1" "$program"
  t0=$(now); run_import "$s"; t1=$(now)
  upsert=$(python3 -c "print($upsert_rows/($t1-$t0))")
  printf 'plain  Upsert, one_by_one %12.0f rows/s\n' "$upsert"
  ;;
esac
