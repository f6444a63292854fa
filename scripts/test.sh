#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer + UndefinedBehaviorSanitizer into
# build/asan (a compiler warning fails the build), starts the servers the
# tests need (two throwaway MariaDB servers, a throwaway three-node MariaDB
# Galera cluster and a throwaway sshd with a throwaway user), runs ctest,
# stops them.
#
# The tests read the servers' coordinates from
#   TABULON_TEST_DB_HOST/PORT/USER/PASSWORD         (MariaDB)
#   TABULON_TEST_DB_SOLO_PORT                       (a second MariaDB, same host,
#                                   user and password, for tests that change
#                                   server-wide settings)
#   TABULON_TEST_SSH_HOST/PORT/USER/PASSWORD,
#   TABULON_TEST_SSH_ED25519_PORT, TABULON_TEST_SSH_HOST_KEY   (sshd)
#   TABULON_TEST_GALERA_PORTS        (the Galera cluster's nodes 1, 2 and 3,
#                                   client ports space-separated; host
#                                   127.0.0.1, user root, empty password;
#                                   its tests carry the label "cluster")
# and fail when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Whatever step fails says so.
trap 'echo "test.sh: \"$BASH_COMMAND\" failed (status $?, line $LINENO)" >&2' ERR

bash scripts/setup.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_SANITIZE=ON -DTABULON_BUILD_BENCH=OFF -DTABULON_WERROR=ON
cmake --build build/asan
# The write path's session threads also run under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_TSAN=ON -DTABULON_BUILD_BENCH=OFF -DTABULON_WERROR=ON
cmake --build build/tsan --target test_database test_cluster

work=$(mktemp -d /tmp/tabulon-test.XXXXXX)
galera_start=
cleanup() {
  if [ -n "$galera_start" ]; then
    # Still starting: the start and what it runs (a process group of its own).
    kill -- -"$galera_start" 2>/dev/null || true
    wait "$galera_start" 2>/dev/null || true
  fi
  bash "$root/scripts/galera-throwaway.sh" stop "$work/galera" ||
    echo "test.sh: stopping the throwaway Galera cluster failed (see above)" >&2
  bash "$root/scripts/sshd-throwaway.sh" stop "$work/sshd" ||
    echo "test.sh: stopping the throwaway sshd failed (see above)" >&2
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/mariadb" ||
    echo "test.sh: stopping the throwaway MariaDB failed (see above)" >&2
  bash "$root/scripts/mariadb-throwaway.sh" stop "$work/mariadb-solo" ||
    echo "test.sh: stopping the second throwaway MariaDB failed (see above)" >&2
  rm -rf "$work"
}
trap cleanup EXIT

# The cluster takes longest to come up (its joiners copy node 1's data by
# rsync): it starts while the other servers start and the ThreadSanitizer
# run goes. Started as root, the copy runs as user nobody, who must pass
# through $work.
chmod o+x "$work"
setsid bash scripts/galera-throwaway.sh start "$work/galera" >"$work/galera.out" 2>&1 &
galera_start=$!

port=$(bash scripts/mariadb-throwaway.sh start "$work/mariadb")
export TABULON_TEST_DB_HOST=127.0.0.1
export TABULON_TEST_DB_PORT=$port
export TABULON_TEST_DB_USER=root
export TABULON_TEST_DB_PASSWORD=
solo_port=$(bash scripts/mariadb-throwaway.sh start "$work/mariadb-solo")
export TABULON_TEST_DB_SOLO_PORT=$solo_port

bash scripts/sshd-throwaway.sh start "$work/sshd" >/dev/null
ssh_port=$(cat "$work/sshd/port")
ssh_ed25519_port=$(cat "$work/sshd/port_ed25519")
ssh_user=$(cat "$work/sshd/user")
ssh_password=$(cat "$work/sshd/password")
ssh_host_key=$(cat "$work/sshd/rsa/host_key.pub")
export TABULON_TEST_SSH_HOST=127.0.0.1
export TABULON_TEST_SSH_PORT=$ssh_port
export TABULON_TEST_SSH_ED25519_PORT=$ssh_ed25519_port
export TABULON_TEST_SSH_USER=$ssh_user
export TABULON_TEST_SSH_PASSWORD=$ssh_password
export TABULON_TEST_SSH_HOST_KEY=$ssh_host_key
# Every test that needs a server runs here.
unset TABULON_TEST_NO_SERVERS

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Tests keep their per-user files in a folder of their own.
export XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME"

# The tests of the session pool's threads (label "threaded", set in
# tests/CMakeLists.txt) under ThreadSanitizer (any report fails them); those
# on the cluster once it is up.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}
(cd build/tsan && ctest --output-on-failure -j4 --timeout 900 -L threaded -LE cluster)

if ! wait "$galera_start"; then
  galera_start=
  echo "test.sh: the throwaway Galera cluster did not start:" >&2
  cat "$work/galera.out" >&2
  exit 1
fi
galera_start=
TABULON_TEST_GALERA_PORTS=$(cat "$work/galera/ports")
export TABULON_TEST_GALERA_PORTS
# And on the cluster, with another client writing the same keys and a
# commit that fails certification.
(cd build/tsan && ctest --output-on-failure --timeout 900 -L cluster-threaded)

cd build/asan
ctest --output-on-failure -j"$(nproc)" --timeout 600 2>&1 | tee "$work/ctest.log"
# Here every server is up, so a skipped test is a fault too.
if grep -q '(Skipped)' "$work/ctest.log"; then
  echo "test.sh: tests were skipped although every server is running:" >&2
  grep '(Skipped)' "$work/ctest.log" >&2
  exit 1
fi
