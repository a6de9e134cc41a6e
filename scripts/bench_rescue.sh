#!/usr/bin/env bash
# Benchmark (not a test): imaging a medium of which 1 % of the sectors are bad,
# in clusters of 64 sectors spread over it, with vornix-cli and with GNU
# ddrescue (its default passes: copy, trim, scrape) in the same run; prints
# both times, their ratio (the aim: vornix no slower) and whether the two maps
# name the same bad sectors. The medium is a device-mapper device over a loop
# device of random bytes, error targets spliced between linear ones; where
# device-mapper is not available it says so and measures nothing.
# Usage: scripts/bench_rescue.sh [MIB]   (the medium's size, 256 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
mib=${1:-256}

if [ "$(id -u)" != 0 ] || ! dmsetup version > /dev/null 2>&1; then
    echo "bench_rescue: device-mapper is not available here (it needs root and the kernel's dm driver): nothing measured"
    exit 0
fi
"$top/scripts/install_deps.sh"
"$top/scripts/build.sh"

work=$(mktemp -d) name=vornix-bench-$$ loop=""
trap 'dmsetup remove "$name" 2> /dev/null; [ -n "$loop" ] && losetup -d "$loop"; rm -rf "$work"' EXIT
head -c $((mib << 20)) /dev/urandom > "$work/medium.img"
loop=$(losetup --find --show --read-only "$work/medium.img")
sectors=$((mib * 2048)) cluster=64
clusters=$((sectors / 100 / cluster)) stride=$((sectors / (sectors / 100 / cluster)))
{
    pos=0
    for ((i = 0; i < clusters; i++)); do
        first=$(((i * stride + stride / 2) / 8 * 8))  # on whole pages of the kernel's cache
        echo "$pos $((first - pos)) linear $loop $pos"
        echo "$first $cluster error"
        pos=$((first + cluster))
    done
    echo "$pos $((sectors - pos)) linear $loop $pos"
} | dmsetup create "$name"
medium=/dev/mapper/$name

# Seconds one command takes, from a cold cache.
seconds() {
    sync
    echo 3 > /proc/sys/vm/drop_caches
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

mkdir "$work/vornix" "$work/ddrescue"
ours=$(seconds "$top/build/vornix-cli" image "$medium" --dest "$work/vornix/Image.img")
theirs=$(seconds ddrescue "$medium" "$work/ddrescue/image.img" "$work/ddrescue/image.map")
bad=$((clusters * cluster))
echo "medium: $mib MiB, $bad bad sectors in $clusters clusters of $cluster"
echo "vornix-cli image: $ours s"
echo "ddrescue:         $theirs s"
echo "ratio vornix / ddrescue: $(echo "scale=2; $ours / $theirs" | bc)"
if cmp -s <(ddrescuelog -l- "$work/vornix/Image.map") <(ddrescuelog -l- "$work/ddrescue/image.map"); then
    echo "the two maps name the same $(ddrescuelog -l- "$work/vornix/Image.map" | wc -l) bad sectors"
else
    echo "the two maps name different bad sectors"
fi
