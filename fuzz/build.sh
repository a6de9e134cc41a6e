#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ into build-fuzz/ (or the
# folder given as $1): the engine instrumented for coverage, AddressSanitizer
# and UBSan, without the GUI and the tests. Prints the folder of the programs
# (<target>_fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-fuzz}
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORNIX_FUZZ=ON -DVORNIX_GUI=OFF -DVORNIX_TESTS=OFF > /dev/null
cmake --build "$dir" --target vornix_fuzzers --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}" >&2
echo "$dir/fuzz"
