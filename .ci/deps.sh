#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   .ci/deps.sh        what the build and the tests need
#   .ci/deps.sh bench  that and what the benchmarks compare against (Ghostscript)
set -euo pipefail
# Every package is named, also those a full installation happens to bring:
# this installs without recommends, on a minimal Debian 12 as on a desktop.
pkgs=(make cmake ninja-build g++ clang pkg-config
      # the fuzz preset's sanitizer and libFuzzer runtimes, which clang only
      # recommends
      libclang-rt-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev libcairo2-dev
      libsqlite3-dev libsodium-dev liblcms2-dev
      # fc-cache, so that the fonts are indexed when they are installed and
      # no program reads every font file when it starts
      fontconfig
      # DejaVu Sans and Serif (core); Sans Condensed and Math TeX Gyre, which
      # the sample and the tests print in (extra)
      fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-urw-base35 icc-profiles-free
      snmp snmpd snmptrapd libsnmp-dev
      # unshare and mount: the full-disk tests mount a small tmpfs of their
      # own in a user namespace
      util-linux mount)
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
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "installing needs root: run .ci/deps.sh as root, or install sudo" >&2
    exit 1
  fi
  sudo="sudo"
fi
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
