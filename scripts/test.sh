#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then runs each fuzz target for a bounded time. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
root=$PWD
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

# -O1 with line tables only: sanitizer reports still name files and lines, and the trees build
# in about 40 % less time than with -O2 and full debug information.
quick_flags="-O1 -g1 -DNDEBUG"
# The tests' tree is not optimised at all, except zubd, which the server suites keep busy: the
# client's code under test is a thin layer over Qt's own (optimised) libraries, and the tree
# builds with a tenth less processor time (950 CPU-s instead of 1,060) while the tests take no
# longer.
test_tree_flags="-O0 -g1 -DNDEBUG"

build=build/test
# QML is compiled to byte code only (ZUB_QML_CPP=OFF): the engine runs the same code, and the
# C++ that qmlcachegen would also write, instrumented, is a fifth of this tree's compile time.
# Clang builds this tree with half the compiler time GCC needs for the same flags (on two
# cores, 9 minutes instead of 15); the package and the release tree stay with GCC, as Debian
# builds them. A tree configured with GCC before is configured afresh.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUB_SANITIZE=ON -DZUB_QML_CPP=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$test_tree_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$test_tree_flags" \
  -DZUBD_COMPILE_OPTIONS=-O1
cmake --build "$build" -j"$jobs"

# The ThreadSanitizer and fuzzing trees build in the background while the tests run, at the
# lowest priority: much of a test's time is spent waiting (for a window, a service, a timer),
# and the compilers take only that idle time.
tsan=build/tsan
fuzz=build/fuzz
mkdir -p build
background_log=$root/build/background-builds.log
(
  set -e
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUB_BUILD_CLIENT=OFF -DZUB_BUILD_TESTS=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$quick_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$quick_flags" \
    -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
  nice -n 19 cmake --build "$tsan" -j"$jobs" -t zubd
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZUB_FUZZ=ON -DZUB_BUILD_CLIENT=OFF -DZUB_BUILD_SERVER=OFF -DZUB_BUILD_TESTS=OFF
  nice -n 19 cmake --build "$fuzz" -j"$jobs"
) >"$background_log" 2>&1 &
background=$!

# A fresh tree has no record of how long each test takes; the one kept here lets the longest
# start first instead of last (CTest replaces it with this run's own figures).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/ctest-costs.txt "$costs"
fi

# Tests labelled "resting" mostly wait (the at-rest test spends 90 of its 130 s in ten-second
# rests), so they run beside the others instead of taking one of their slots. The others get
# half as many slots again as there are processors: a test spends much of its time waiting for
# a window, a service or a child process, and with one test per processor the machine stood
# idle for a quarter of the run.
test_jobs=$((jobs + (jobs + 1) / 2))
# The resting tests run from their own folder, so that the two runs keep separate logs
# (Testing/Temporary/LastTest.log); one labelled anywhere else would run in neither.
resting_dir="$build/tests/e2e/rest"
count_resting() { ctest --test-dir "$1" -N -L resting | sed -n 's/^Total Tests: //p'; }
if [ "$(count_resting "$build")" != "$(count_resting "$resting_dir")" ]; then
  echo "test.sh: a test labelled \"resting\" lies outside tests/e2e/rest and would not run" >&2
  exit 1
fi
status=0
ctest --test-dir "$resting_dir" --output-on-failure -L resting --timeout 900 >"$root/build/resting-tests.log" 2>&1 &
resting=$!
ctest --test-dir "$build" --output-on-failure -j"$test_jobs" -LE resting --timeout 900 || status=$?
resting_status=0
wait "$resting" || resting_status=$?
cat "$root/build/resting-tests.log"
[ "$resting_status" -eq 0 ] || status=$resting_status
if ! wait "$background"; then
  cat "$background_log"
  echo "test.sh: building the ThreadSanitizer or fuzzing tree failed (above)" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"

# zubd's threads (intake, fair queues, budgets, connection pools) once more under
# ThreadSanitizer. Only zubd is built again; the server suites built above drive it through
# ZUBD_BINARY, without the long abuse, attack-table and transcription suites (the attack table
# also bounds zubd's memory, which ThreadSanitizer's shadow doubles) and without the
# in-process unit and scaling suites, which start no zubd.
ZUBD_BINARY="$root/$tsan/server/zubd" \
  TSAN_OPTIONS="halt_on_error=1:abort_on_error=0:suppressions=$root/tests/server/tsan.supp" \
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -L server \
  -E "zubd_abuse|zubd_attack_table|zubd_transcription|zubd_unit|zubd_scaling" --timeout 900

ctest --test-dir "$fuzz" --output-on-failure -j"$jobs" -L fuzz
