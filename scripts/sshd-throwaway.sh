#!/usr/bin/env bash
# A throwaway OpenSSH server on 127.0.0.1 and a throwaway user for the tunnel
# tests. Needs root (useradd, chpasswd, sshd).
#   sshd-throwaway.sh start <dir>   creates <dir>, a user with a password of
#                                   its own and two servers that let only that
#                                   user log on: one with an RSA 2048 host key,
#                                   one with an ed25519 host key (a server
#                                   whose key changed). Writes into <dir>:
#                                     port          the RSA server's port
#                                     port_ed25519  the ed25519 server's port
#                                     user, password
#                                     rsa/host_key.pub  the RSA host key
#                                   and prints the RSA server's port.
#   sshd-throwaway.sh stop <dir>    stops both servers and removes the user
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
fi

fail() {
  echo "sshd-throwaway: $*" >&2
  exit 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

answers() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts sshd -D with a host key of type $2 in <dir>/$2, letting only $1 in.
start_server() {
  local user=$1 type=$2 sub="$dir/$2" port pid
  mkdir -p "$sub"
  local bits=()
  [ "$type" = rsa ] && bits=(-b 2048)
  rm -f "$sub/host_key" "$sub/host_key.pub"
  ssh-keygen -q -t "$type" "${bits[@]}" -N '' -C "tabulon-test-$type" -f "$sub/host_key" >"$sub/keygen.log" 2>&1 ||
    fail "ssh-keygen -t $type failed: $(cat "$sub/keygen.log")"
  port=$(free_port) || fail "no free port on 127.0.0.1"
  cat >"$sub/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $sub/host_key
PidFile $sub/sshd.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
AllowTcpForwarding yes
PermitRootLogin no
StrictModes no
AllowUsers $user
LogLevel ERROR
EOF
  /usr/sbin/sshd -t -f "$sub/sshd_config" >"$sub/sshd.log" 2>&1 ||
    fail "sshd refuses its configuration $sub/sshd_config: $(cat "$sub/sshd.log")"
  /usr/sbin/sshd -D -f "$sub/sshd_config" -E "$sub/sshd.log" >/dev/null 2>&1 &
  pid=$!
  echo "$pid" >"$sub/pid"
  for _ in $(seq 1 100); do
    if answers "$port"; then
      echo "$port" >"$sub/port"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "sshd ($type) exited: $(cat "$sub/sshd.log")"
    fi
    sleep 0.1
  done
  fail "sshd ($type) did not answer on port $port in time: $(cat "$sub/sshd.log")"
}

remove_user() {
  [ -f "$dir/user" ] || return 0
  local user
  user=$(cat "$dir/user")
  if id "$user" >/dev/null 2>&1 && ! userdel "$user" >"$dir/userdel.log" 2>&1; then
    echo "sshd-throwaway: userdel $user failed: $(cat "$dir/userdel.log")" >&2
    return 1
  fi
  rm -f "$dir/user"
}

stop_server() {
  local sub="$dir/$1" pid
  [ -f "$sub/pid" ] || return 0
  pid=$(cat "$sub/pid")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$sub/pid"
}

case "$cmd" in
start)
  [ "$(id -u)" -eq 0 ] || fail "needs root (useradd, chpasswd, sshd)"
  [ -x /usr/sbin/sshd ] || fail "/usr/sbin/sshd is not installed (openssh-server)"
  command -v ssh-keygen >/dev/null || fail "ssh-keygen is not installed (openssh-client)"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/rsa/pid" ] && kill -0 "$(cat "$dir/rsa/pid")" 2>/dev/null; then
    cat "$dir/port"
    exit 0
  fi
  mkdir -p /run/sshd
  # A start that fails half-way leaves nothing behind.
  trap 'stop_server rsa; stop_server ed25519; remove_user || true' EXIT
  # A name unique to this run: the stop removes exactly this user.
  user="tabssh$(od -An -N4 -tx4 /dev/urandom | tr -d ' \n')"
  password="Pw$(od -An -N12 -tx4 /dev/urandom | tr -d ' \n')"
  useradd -M -d /nonexistent -s /bin/sh "$user" >"$dir/useradd.log" 2>&1 ||
    fail "useradd $user failed: $(cat "$dir/useradd.log")"
  echo "$user" >"$dir/user"
  echo "$user:$password" | chpasswd >"$dir/chpasswd.log" 2>&1 ||
    fail "chpasswd for $user failed: $(cat "$dir/chpasswd.log")"
  echo "$password" >"$dir/password"
  chmod 600 "$dir/password"
  start_server "$user" rsa
  start_server "$user" ed25519
  cp "$dir/rsa/port" "$dir/port"
  cp "$dir/ed25519/port" "$dir/port_ed25519"
  trap - EXIT
  cat "$dir/port"
  ;;
stop)
  [ -d "$dir" ] || exit 0
  stop_server rsa
  stop_server ed25519
  remove_user
  ;;
*)
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
  ;;
esac
