#!/usr/bin/env bash
# Installs the Debian packages that building and testing velm needs. Uses sudo
# when not run as root. Packages already present are left as they are.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  octave octave-dev gnuplot-nox liblapack-dev libblas-dev libsundials-dev
  python3 python3-venv python3-pip python3-setuptools python3-pybind11 python3-numpy
  python3-pytest python3-scipy python3-mpmath
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
