#!/usr/bin/env bash
# A throwaway MariaDB server on 127.0.0.1 for tests and the demo.
#   mariadb-throwaway.sh start <dir>   creates <dir>, starts the server, writes
#                                      <dir>/port and <dir>/sock, prints the port
#   mariadb-throwaway.sh stop <dir>    stops the server started in <dir>
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
fi

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    cat "$dir/port"
    exit 0
  fi
  # A folder of its own for temporary files: a server that starts removes
  # every temporary table file ("#sql...") in its tmpdir, also those of other
  # servers (or of a mariadb-install-db) running beside it.
  mkdir -p "$dir/tmp"
  if [ ! -d "$dir/data/mysql" ]; then
    # A host name that does not resolve is no obstacle: the grant tables use
    # addresses (--skip-name-resolve), and --force skips the check that
    # either the host name or localhost resolves (it does nothing else).
    if ! mariadb-install-db --no-defaults --datadir="$dir/data" --user=root \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve --force \
      --tmpdir="$dir/tmp" >"$dir/install.log" 2>&1; then
      echo "mariadb-throwaway: mariadb-install-db failed; its log ($dir/install.log):" >&2
      cat "$dir/install.log" >&2 || true
      rm -rf "$dir/data/mysql"
      exit 1
    fi
  fi
  port=$(free_port) || { echo "mariadb-throwaway: no free port on 127.0.0.1" >&2; exit 1; }
  mariadbd --no-defaults --user=root --datadir="$dir/data" --bind-address=127.0.0.1 \
    --port="$port" --socket="$dir/sock" --pid-file="$dir/mariadbd.pid" --tmpdir="$dir/tmp" --local-infile=1 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --skip-name-resolve --log-error="$dir/error.log" >/dev/null 2>&1 &
  echo $! >"$dir/pid"
  echo "$port" >"$dir/port"
  echo "$dir/sock" >"$dir/sockpath"
  for _ in $(seq 1 300); do
    if mariadb-admin --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -uroot ping >/dev/null 2>&1; then
      echo "$port"
      exit 0
    fi
    if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
      echo "mariadb-throwaway: server exited, see $dir/error.log" >&2
      cat "$dir/error.log" >&2 || true
      exit 1
    fi
    sleep 0.1
  done
  echo "mariadb-throwaway: server did not answer in time" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/pid"
  fi
  ;;
*)
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
  ;;
esac
