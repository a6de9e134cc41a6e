#!/usr/bin/env bash
# Benchmark (not a test): imaging a medium of which 1 % of the sectors are bad,
# in clusters of 64 sectors spread over it, with vornix-cli and with GNU
# ddrescue (its default passes: copy, trim, scrape) in the same run; prints
# both times, their ratio (the aim: vornix no slower) and whether the two
# maps name the same bad sectors. The
# medium is random bytes behind a device-mapper device (error targets spliced
# between linear ones over a loop device) where the kernel has device-mapper,
# else behind bench/faulty_medium (FUSE, direct I/O); without either it says
# so and measures nothing.
# Usage: scripts/bench_rescue.sh [MIB]   (the medium's size, 256 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
mib=${1:-256}

if [ "$(id -u)" != 0 ]; then
    echo "bench_rescue: needs root (a loop device or a FUSE mount): nothing measured"
    exit 0
fi
"$top/scripts/install_deps.sh"
dpkg-query -W -f='${Status}' libfuse3-dev 2> /dev/null | grep -q "install ok installed" ||
    apt-get install -y -q libfuse3-dev fuse3 > /dev/null
"$top/scripts/build.sh"

work=$(mktemp -d) name=vornix-bench-$$ loop="" mounted=""
cleanup() {
    set +e
    [ -n "$mounted" ] && fusermount3 -u "$mounted"
    [ -n "$loop" ] && { dmsetup remove "$name" 2> /dev/null; losetup -d "$loop"; }
    rm -rf "$work"
}
trap cleanup EXIT
head -c $((mib << 20)) /dev/urandom > "$work/medium.img"
sectors=$((mib * 2048)) cluster=64
clusters=$((sectors / 100 / cluster)) stride=$((sectors / (sectors / 100 / cluster)))
for ((i = 0; i < clusters; i++)); do
    echo "$(((i * stride + stride / 2) / 8 * 8)) $cluster"  # on whole pages of the kernel's cache
done > "$work/bad.txt"

if dmsetup version > /dev/null 2>&1; then
    loop=$(losetup --find --show --read-only "$work/medium.img")
    {
        pos=0
        while read -r first count; do
            echo "$pos $((first - pos)) linear $loop $pos"
            echo "$first $count error"
            pos=$((first + count))
        done < "$work/bad.txt"
        echo "$pos $((sectors - pos)) linear $loop $pos"
    } | dmsetup create "$name"
    medium=/dev/mapper/$name
elif [ -e /dev/fuse ] && [ -x "$top/build/bench/vornix_faulty_medium" ]; then
    mkdir "$work/mnt"
    "$top/build/bench/vornix_faulty_medium" "$work/medium.img" "$work/bad.txt" "$work/mnt" -s -o ro
    mounted=$work/mnt
    medium=$work/mnt/medium
else
    echo "bench_rescue: neither device-mapper nor FUSE is available here: nothing measured"
    exit 0
fi

# Seconds one command takes, the medium's bytes in the page cache (both
# programs then meet the same medium; only the bad sectors are slow).
seconds() {
    cat "$work/medium.img" > /dev/null
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
best() { if [ -z "$1" ] || (($(echo "$2 < $1" | bc))); then echo "$2"; else echo "$1"; fi; }

# Three rounds, the order alternated; the best time of each.
ours="" theirs=""
for round in 1 2 3; do
    rm -rf "$work/vornix" "$work/ddrescue"
    mkdir "$work/vornix" "$work/ddrescue"
    if ((round % 2)); then
        ours=$(best "$ours" "$(seconds "$top/build/vornix-cli" image "$medium" --dest "$work/vornix/Image.img")")
        theirs=$(best "$theirs" "$(seconds ddrescue "$medium" "$work/ddrescue/image.img" "$work/ddrescue/image.map")")
    else
        theirs=$(best "$theirs" "$(seconds ddrescue "$medium" "$work/ddrescue/image.img" "$work/ddrescue/image.map")")
        ours=$(best "$ours" "$(seconds "$top/build/vornix-cli" image "$medium" --dest "$work/vornix/Image.img")")
    fi
done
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
