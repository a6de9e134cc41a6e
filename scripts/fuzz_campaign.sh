#!/usr/bin/env bash
# The long fuzzing campaign: every fuzz target (or the ones named) for SECONDS
# each, one after the other, in libFuzzer's fork mode with JOBS (1) worker
# processes under nice. It goes on past crashes, timeouts and OOMs and
# collects them. The programs are built in FUZZ_BUILD (build-fuzz). The work
# folder, FUZZ_WORK (build-fuzz/campaign), is kept between campaigns and never
# committed:
#   <target>/corpus     the corpus grown so far (seeded from fuzz/corpus/<target>)
#   <target>/findings/  crash-*, timeout-*, oom-* and leak-* inputs
#   <target>/log        libFuzzer's output
# Ends with a summary of executions and findings per target. A finding is
# minimised with  build-fuzz/fuzz/<target>_fuzz -minimize_crash=1 -runs=100000 FILE
# and kept, once mended, in fuzz/regressions/<target>/.
#
# Usage: scripts/fuzz_campaign.sh SECONDS [JOBS] [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [JOBS] [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
jobs=1
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    jobs=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" _fuzz.cpp)"); done
fi
work=${FUZZ_WORK:-$top/build-fuzz/campaign}
bin=$(FUZZ_BUILD_JOBS=${FUZZ_BUILD_JOBS:-$jobs} "$top/fuzz/build.sh" "${FUZZ_BUILD:-$top/build-fuzz}")

for t in "${targets[@]}"; do
    [ -x "$bin/${t}_fuzz" ] || { echo "no fuzz target $t" >&2; exit 2; }
    dir=$work/$t
    mkdir -p "$dir/corpus" "$dir/findings"
    seeds=("$top/fuzz/corpus/$t")
    if [ -d "$top/fuzz/regressions/$t" ]; then seeds+=("$top/fuzz/regressions/$t"); fi
    echo "fuzzing $t for ${seconds}s with $jobs job(s)"
    nice -n 10 "$bin/${t}_fuzz" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/findings/" \
        "$dir/corpus" "${seeds[@]}" > "$dir/log" 2>&1 || true
done

# Fork mode's status lines: "#EXECS: cov: .. ft: .. corp: N exec/s R oom/timeout/crash: a/b/c time: Ts ..";
# exec/s in the summary is the executions over the whole time.
printf '\n%-18s %12s %8s %8s %9s  %s\n' target executions exec/s corpus o/t/c findings
for t in "${targets[@]}"; do
    dir=$work/$t
    line=$(grep -aE '^#[0-9]+: cov:' "$dir/log" | tail -1 || true)
    execs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<< "$line")
    time=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<< "$line")
    rate=$([ -n "$execs" ] && [ "${time:-0}" -gt 0 ] && echo $((execs / time)) || true)
    corpus=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<< "$line")
    otc=$(sed -nE 's/.*oom\/timeout\/crash: ([0-9]+\/[0-9]+\/[0-9]+).*/\1/p' <<< "$line")
    found=$(find "$dir/findings" -type f | wc -l)
    printf '%-18s %12s %8s %8s %9s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${corpus:-?}" "${otc:-?}" "$found"
done
echo "work folder: $work"
