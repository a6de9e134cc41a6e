#!/usr/bin/env bash
# CI's fuzzing step: builds the fuzz targets (fuzz/build.sh) and runs each
# (or the ones named) for a short fixed time, FUZZ_SECONDS (30), over a copy of
# its committed corpus and regressions. Fails on any crash, timeout, OOM or
# leak and prints the reproducer; replay one with build-fuzz/fuzz/<target>_fuzz FILE.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-30}
"$top/scripts/install_deps.sh"
bin=$("$top/fuzz/build.sh")

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" _fuzz.cpp)"); done
fi

work=$top/build-fuzz/ci
passed=0 failed=0
for t in "${targets[@]}"; do
    dir=$work/$t
    rm -rf "$dir" && mkdir -p "$dir/corpus"
    cp -r "$top/fuzz/corpus/$t/." "$dir/corpus/"
    if [ -d "$top/fuzz/regressions/$t" ]; then cp -r "$top/fuzz/regressions/$t/." "$dir/corpus/"; fi
    if "$bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/" "$dir/corpus" > "$dir/log" 2>&1; then
        passed=$((passed + 1))
        echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$dir/log" | awk '{print $2}') runs, no finding"
    else
        failed=$((failed + 1))
        echo "fuzz $t: FAILED"
        grep -E 'ERROR:|SUMMARY:|check failed|#[0-9]+ 0x' "$dir/log" | head -20 || true
        for reproducer in "$dir"/crash-* "$dir"/timeout-* "$dir"/oom-* "$dir"/leak-*; do
            if [ -e "$reproducer" ]; then echo "reproducer: $reproducer"; fi
        done
        echo "log: $dir/log"
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
