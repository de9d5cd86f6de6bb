#!/usr/bin/env bash
# From a fresh Debian machine to the demo: install the dependencies (with
# sudo when not root), build the default preset, run velm_demo in octave-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
cd examples
octave-cli -H --no-init-file --eval "addpath('../build/default/velm'); velm_demo"
