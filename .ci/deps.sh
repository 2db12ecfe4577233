#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      libjpeg62-turbo-dev libfreetype-dev libsqlite3-dev libsodium-dev
      snmp snmpd snmptrapd libsnmp-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The tests start their own snmpd and snmptrapd; the packaged services are not wanted.
if command -v systemctl >/dev/null 2>&1; then $sudo systemctl disable --now snmpd snmptrapd >/dev/null 2>&1 || true; fi
pkill -x snmpd >/dev/null 2>&1 || true
