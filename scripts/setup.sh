#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

PKGS=(
  # build
  g++ cmake ninja-build pkgconf git
  qt6-base-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
  libsqlite3-dev libpq-dev libssl-dev libzint-dev libxlsxwriter-dev libminizip-dev libxml2-dev
  libbenchmark-dev
  libgsf-1-dev libwps-dev librevenge-dev libuchardet-dev
  # run
  libqt6sql6-sqlite libqt6sql6-psql sqlite3 fontconfig fonts-dejavu-core fonts-liberation
  # tests
  tzdata postgresql postgresql-contrib iproute2 poppler-utils zbar-tools xvfb xauth x11-apps imagemagick
  python3-xlrd
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
