#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   .ci/deps.sh        what the build and the tests need
#   .ci/deps.sh bench  that and what the benchmarks compare against (Ghostscript)
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev libcairo2-dev
      libsqlite3-dev libsodium-dev liblcms2-dev
      fonts-dejavu-core fonts-liberation fonts-urw-base35 icc-profiles-free
      snmp snmpd snmptrapd libsnmp-dev)
# The print benchmark measures the print host beside Ghostscript's PCL XL
# colour device; no test uses it.
if [ "${1:-}" = "bench" ]; then
  pkgs+=(ghostscript)
fi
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
# The tests start their own snmpd and snmptrapd on free loopback ports, so
# the packaged services are not wanted: a policy-rc.d that refuses every
# start keeps the installation from starting them. A service that was
# already running on the machine is left alone; nothing here ends a process.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  own_policy=1
fi
cleanup() { if [ "$own_policy" -eq 1 ]; then $sudo rm -f "$policy"; fi; }
trap cleanup EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
