#!/usr/bin/env bash
# The whole test suite: the default build with every test, the numerical core
# built four more ways (g++ and clang++, -O0 and -O3 -march=native), each of
# which must reproduce the same bits, the host tests and the soak with the
# modules built under AddressSanitizer and UBSan, and a bounded fuzz run of
# the gateways.
set -euo pipefail
cd "$(dirname "$0")/.."

run() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
  ctest --preset "$1"
}

run default
for variant in gcc-O0 gcc-native clang-O0 clang-native; do
  run "$variant"
done
run asan
run fuzz
echo "all test runs passed"
