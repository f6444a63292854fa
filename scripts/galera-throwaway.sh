#!/usr/bin/env bash
# A throwaway three-node MariaDB Galera cluster on 127.0.0.1 for tests and
# benchmarks.
#   galera-throwaway.sh start <dir>   creates <dir>, starts the three nodes,
#                                     writes <dir>/ports and prints the
#                                     nodes' client ports on one line,
#                                     space-separated (node 1 first)
#   galera-throwaway.sh stop <dir>    stops the nodes started in <dir>
#
# Every node: user root with an empty password on 127.0.0.1, local-infile on,
# utf8mb4, binlog_format=ROW, innodb_autoinc_lock_mode=2, the galera-4
# provider, state transfer by rsync. Node 1 bootstraps the cluster
# (--wsrep-new-cluster) from a fresh mariadb-install-db data folder (kept
# between runs); nodes 2 and 3 start from empty data folders and receive
# node 1's whole data folder (accounts and grants included) by rsync. The
# cluster is ready when wsrep_cluster_size is 3 and every node is Synced.
#
# Started as root, the rsync daemon that receives a joiner's data runs as
# "nobody": the joiners' data folders belong to nobody, and nobody must be
# able to pass through <dir>'s parent folders (the script makes <dir> itself
# searchable and says so when a parent is not).
#
# Each node's files are in <dir>/node<N>: my.cnf (all its settings),
# error.log, data/, tmp/, pid, port.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
fi

PROVIDER=${GALERA_PROVIDER:-/usr/lib/galera/libgalera_smm.so}
# Seconds for all three nodes to be Synced.
DEADLINE_SECONDS=${GALERA_START_SECONDS:-180}
NODES=(1 2 3)

say() { echo "galera-throwaway: $*" >&2; }

node_pid() { # prints the live pid of node $1, or nothing
  local f="$dir/node$1/pid"
  if [ -f "$f" ] && kill -0 "$(cat "$f")" 2>/dev/null; then cat "$f"; fi
}

stop_node() {
  local f="$dir/node$1/pid" pid
  [ -f "$f" ] || return 0
  pid=$(cat "$f")
  # A joiner waiting for its state transfer does not stop before it ends.
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      say "node $1 (pid $pid) did not stop within 30 s; killing it"
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$f"
}

# Joiners first, the bootstrap node last (it then is the one that may
# bootstrap the cluster again).
stop_all() {
  stop_node 3 &
  local p3=$!
  stop_node 2
  wait "$p3" || true
  stop_node 1
}

sql() { # node port, statement: prints the result without headers
  mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$1" -uroot -N -B -e "$2" 2>/dev/null
}

status_of() { # node port, status variable name
  sql "$1" "SHOW GLOBAL STATUS LIKE '$2'" | cut -f2
}

show_logs() {
  local n
  for n in "${NODES[@]}"; do
    if [ -f "$dir/node$n/error.log" ]; then
      echo "---- node $n: last lines of $dir/node$n/error.log ----" >&2
      tail -n 60 "$dir/node$n/error.log" >&2 || true
    fi
  done
}

fail() {
  say "$*"
  show_logs
  stop_all
  exit 1
}

# Twelve distinct free ports of 127.0.0.1: per node the client port, the
# group communication port, the incremental and the full state transfer ports.
free_ports() {
  python3 -c '
import socket
socks = []
for _ in range(12):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks:
    s.close()'
}

write_cnf() { # node, client port, group port, ist port, sst port, cluster address
  local n=$1 home="$dir/node$1"
  cat >"$home/my.cnf" <<EOF
[mysqld]
user = $(id -un)
datadir = $home/data
bind-address = 127.0.0.1
port = $2
socket = $home/sock
pid-file = $home/mariadbd.pid
log-error = $home/error.log
tmpdir = $home/tmp
skip-name-resolve
local-infile = 1
character-set-server = utf8mb4
collation-server = utf8mb4_general_ci
default-storage-engine = InnoDB
binlog-format = ROW
innodb-autoinc-lock-mode = 2
innodb-buffer-pool-size = 64M
innodb-log-file-size = 32M
innodb-log-buffer-size = 8M
innodb-flush-log-at-trx-commit = 2
max-connections = 200
wsrep-on = ON
wsrep-provider = $PROVIDER
wsrep-cluster-name = tabulon-throwaway
wsrep-cluster-address = gcomm://$6
wsrep-node-name = node$n
wsrep-node-address = 127.0.0.1:$3
wsrep-node-incoming-address = 127.0.0.1:$2
wsrep-sst-method = rsync
wsrep-sst-receive-address = 127.0.0.1:$5
wsrep-provider-options = "gmcast.listen_addr=tcp://127.0.0.1:$3;ist.recv_addr=127.0.0.1:$4;gcache.size=32M;gcache.page_size=32M"
EOF
}

start_node() { # node, extra arguments
  local n=$1 home="$dir/node$1"
  shift
  : >"$home/error.log"
  mariadbd --defaults-file="$home/my.cnf" "$@" >/dev/null 2>&1 &
  echo $! >"$home/pid"
}

# Waits until every node in "$@" answers, is Synced, and sees a cluster of
# the expected size.
wait_synced() { # expected cluster size, nodes...
  local want=$1 n port ok state size
  shift
  while :; do
    ok=1
    for n in "$@"; do
      if [ -z "$(node_pid "$n")" ]; then
        fail "node $n exited while starting (see its error log below)"
      fi
      port=$(cat "$dir/node$n/port")
      state=$(status_of "$port" wsrep_local_state_comment || true)
      size=$(status_of "$port" wsrep_cluster_size || true)
      if [ "$state" != Synced ] || [ "$size" != "$want" ]; then
        ok=0
        last="node $n: state '${state:-no answer}', cluster size '${size:-?}'"
        break
      fi
    done
    [ "$ok" = 1 ] && return 0
    if [ "$(date +%s)" -ge "$deadline" ]; then
      fail "the cluster was not ready within $DEADLINE_SECONDS s ($last)"
    fi
    sleep 0.2
  done
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  running=0
  for n in "${NODES[@]}"; do [ -n "$(node_pid "$n")" ] && running=$((running + 1)); done
  if [ "$running" = 3 ] && [ -f "$dir/ports" ]; then
    cat "$dir/ports"
    exit 0
  fi
  # A cluster that is partly up is started afresh.
  [ "$running" = 0 ] || stop_all
  rm -f "$dir/ports"

  if [ ! -e "$PROVIDER" ]; then
    say "the Galera provider $PROVIDER is missing (Debian package galera-4; scripts/setup.sh installs it)"
    exit 1
  fi
  for tool in rsync mariadbd mariadb mariadb-install-db wsrep_sst_rsync; do
    command -v "$tool" >/dev/null || { say "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
  done

  as_root=0
  [ "$(id -u)" = 0 ] && as_root=1
  # Each node has a folder of its own for temporary files: a server that
  # starts removes every temporary table file ("#sql...") in its tmpdir,
  # also those of other servers (or of a mariadb-install-db) running beside it.
  for n in "${NODES[@]}"; do mkdir -p "$dir/node$n/tmp"; done
  if [ "$as_root" = 1 ]; then
    # The joiners' rsync daemon (user nobody) passes through these folders.
    chmod o+x "$dir" "$dir/node2" "$dir/node3"
  fi

  # Node 1: a fresh data folder once, kept between runs.
  home1="$dir/node1"
  if [ ! -d "$home1/data/mysql" ]; then
    rm -rf "$home1/data"
    if ! mariadb-install-db --no-defaults --datadir="$home1/data" --user="$(id -un)" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve --force \
      --tmpdir="$home1/tmp" \
      >"$home1/install.log" 2>&1; then
      say "mariadb-install-db failed; its log ($home1/install.log):"
      cat "$home1/install.log" >&2 || true
      rm -rf "$home1/data"
      exit 1
    fi
  fi
  # Node 1 stopped last (or alone): it may bootstrap the cluster again.
  if [ -f "$home1/data/grastate.dat" ]; then
    sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$home1/data/grastate.dat"
  fi

  # Nodes 2 and 3: empty data folders that the state transfer fills.
  for n in 2 3; do
    rm -rf "$dir/node$n/data"
    mkdir -p "$dir/node$n/data"
    if [ "$as_root" = 1 ]; then
      chown nobody:"$(id -gn nobody)" "$dir/node$n/data"
      if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- \
        test -w "$dir/node$n/data" -a -x "$dir/node$n/data"; then
        say "the state transfer runs as user nobody, who cannot write to $dir/node$n/data:" \
          "make the folders above $dir searchable for others (chmod o+x)"
        exit 1
      fi
    fi
  done

  all_ports=$(free_ports) || { say "no free ports on 127.0.0.1"; exit 1; }
  read -r -a p <<<"$all_ports"
  [ "${#p[@]}" = 12 ] || { say "no free ports on 127.0.0.1"; exit 1; }
  members="127.0.0.1:${p[1]},127.0.0.1:${p[5]},127.0.0.1:${p[9]}"
  ports=""
  for n in "${NODES[@]}"; do
    i=$(((n - 1) * 4))
    write_cnf "$n" "${p[i]}" "${p[i + 1]}" "${p[i + 2]}" "${p[i + 3]}" "$members"
    echo "${p[i]}" >"$dir/node$n/port"
    ports="$ports${ports:+ }${p[i]}"
  done

  deadline=$(($(date +%s) + DEADLINE_SECONDS))
  last=""
  start_node 1 --wsrep-new-cluster
  wait_synced 1 1
  # The joiners together: one takes node 1's data folder while the other
  # waits for a donor (Galera asks again every second).
  start_node 2
  start_node 3
  wait_synced 3 1 2 3

  # Every node lets root in on 127.0.0.1 (node 1's grants, transferred).
  for n in "${NODES[@]}"; do
    [ "$(sql "$(cat "$dir/node$n/port")" "SELECT 1")" = 1 ] ||
      fail "node $n does not let root in from 127.0.0.1"
  done
  echo "$ports" >"$dir/ports"
  echo "$ports"
  ;;
stop)
  [ -d "$dir" ] || exit 0
  dir=$(cd "$dir" && pwd)
  stop_all
  ;;
*)
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
  ;;
esac
