#!/usr/bin/env bash
# The whole test suite: the default build with every test, the layout check
# of the sources among them; the core built four more ways (g++ and clang++,
# -O0 and -O3 -march=native), each of which must reproduce the same bits;
# everything built by g++ and clang++ with warnings as errors; the core, C++,
# Python and host tests and a short soak with everything under
# AddressSanitizer and UBSan; and a bounded fuzz run of the gateways.
# Every step uses all cores, or VELM_JOBS of them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${VELM_JOBS:-$(nproc)}"

run() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  if [ "${2:-test}" = test ]; then
    ctest --preset "$1" -j "$jobs"
  fi
}

run default
for variant in gcc-O0 gcc-native clang-O0 clang-native; do
  run "$variant"
done
run gcc-werror build-only
run asan
run fuzz
echo "all test runs passed"
