#!/usr/bin/env bash
# The whole test suite: the default build with every test, the layout check
# of the sources among them; the core built four more ways (g++ and clang++,
# -O0 and -O3 -march=native), each of which must reproduce the same bits;
# everything built by g++ and clang++ with warnings as errors; the core, C++,
# Python and host tests and a short soak with everything under
# AddressSanitizer and UBSan; and a bounded fuzz run of the gateways.
#
# The phases are independent and run side by side in three lanes, which
# share VELM_JOBS (default: all cores) so that about one and a half times
# that many compilers or tests run at once:
#   default, then gcc-werror (half the jobs);
#   asan (half the jobs to build, all of them to test: its tests are the
#   longest, and each of its soak tests claims four);
#   gcc-O0 with gcc-native, then clang-O0 with clang-native, then fuzz
#   (a quarter each).
# Each phase writes build/logs/<phase>.log (and .time: wall and CPU seconds);
# a failed phase's log is printed at the end, and any failure fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="${VELM_JOBS:-$(nproc)}"
half=$(((jobs + 1) / 2))
quarter=$(((jobs + 3) / 4))
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.time "$logs"/*.failed

timed=()
if [ -x /usr/bin/time ]; then
  timed=(/usr/bin/time -f "%e s wall, %U s user, %S s sys, %M KB most resident" -o)
fi

# phase PRESET JOBS [build-only|TEST_JOBS]: configure, build and (unless
# build-only) test one preset, its output in its own log.
phase() {
  local log="$logs/$1.log" start=$SECONDS
  if (
    set -e
    cmake --preset "$1"
    cmake --build --preset "$1" -j "$2"
    if [ "${3:-}" != build-only ]; then
      ctest --preset "$1" -j "${3:-$2}"
    fi
  ) >"$log" 2>&1; then
    echo "== $1 passed ($((SECONDS - start)) s)"
  else
    touch "$logs/$1.failed"
    echo "== $1 FAILED ($((SECONDS - start)) s, log: $log)"
  fi
}

# Runs phase under /usr/bin/time, when there is one.
timed_phase() {
  if [ ${#timed[@]} -gt 0 ]; then
    "${timed[@]}" "$logs/$1.time" bash -c "$(declare -f phase); logs=$logs; phase $*"
  else
    phase "$@"
  fi
}

start=$SECONDS
{ timed_phase default "$half"; timed_phase gcc-werror "$half" build-only; } &
timed_phase asan "$half" "$jobs" &
{
  timed_phase gcc-O0 "$quarter" & timed_phase gcc-native "$quarter" & wait
  timed_phase clang-O0 "$quarter" & timed_phase clang-native "$quarter" & wait
  timed_phase fuzz "$quarter"
} &
wait

for t in "$logs"/*.time; do
  [ -e "$t" ] && echo "$(basename "$t" .time): $(cat "$t")"
done
# The tests of every phase together, as ctest counted them.
awk '/tests passed, [0-9]+ tests? failed out of/ {
       for (i = 1; i <= NF; i++) if ($i == "out") total += $(i + 2)
       failed += $4 }
     END { if (total) printf "tests: %d passed, %d failed\n", total - failed, failed }' "$logs"/*.log
failed=$(cd "$logs" && ls -- *.failed 2>/dev/null | sed 's/\.failed$//')
if [ -n "$failed" ]; then
  for name in $failed; do
    echo "==== $name: log"
    cat "$logs/$name.log"
  done
  echo "FAILED: $(echo $failed) ($((SECONDS - start)) s)"
  exit 1
fi
echo "all test runs passed ($((SECONDS - start)) s)"
