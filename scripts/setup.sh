#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Tabulon.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libqscintilla2-qt6-dev
  libmariadb-dev mariadb-server mariadb-client libsqlite3-dev
  # the throwaway Galera cluster: its provider, the rsync state transfer and
  # the ss that the transfer script looks for
  galera-4 rsync iproute2
  libssh-dev openssh-server libcurl4-openssl-dev libssl-dev libpcre2-dev
  python3 xvfb xauth fonts-dejavu-core
  openssl curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
