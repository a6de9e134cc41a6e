#!/usr/bin/env bash
# vornix-cli image: every fixture disk imaged whole is byte-identical; a
# partition's image is its range; the image set opens again as a source and
# scans as the disk does; Multifile parts of exactly 1,331,200 sectors that
# read back across their boundary, and a stale part of an earlier set
# removed; a copy onto a second disk; the consent and size checks; Ctrl-C.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"
sum() { sha256sum | cut -d' ' -f1; }

for disk in sample-disk partitions ntfs fat32 fat16 fat12; do
    mkdir "$work/$disk"
    "$cli" image "$fixtures/$disk.img" --dest "$work/$disk/Image.img" < /dev/null > /dev/null 2>&1 ||
        fail "$disk: image"
    cmp -s "$work/$disk/Image0.img" "$fixtures/$disk.img" || fail "$disk: not the same bytes"
done

# Partition 2 of the sample disk (NTFS at 83968, 49152 sectors), and the set scanned as its source.
mkdir "$work/part"
"$cli" image "$fixtures/sample-disk.img" --partition 2 --dest "$work/part/Image.img" < /dev/null > /dev/null 2>&1
[ "$(sum < "$work/part/Image0.img")" = "$(dd if="$fixtures/sample-disk.img" bs=512 skip=83968 count=49152 status=none | sum)" ] ||
    fail "partition 2: not its range"
"$cli" scan "$work/sample-disk" --partition 2 --json < /dev/null > "$work/from-image.json"
"$cli" scan "$fixtures/sample-disk.img" --partition 2 --json < /dev/null > "$work/from-disk.json"
cmp -s "$work/from-image.json" "$work/from-disk.json" || fail "the image set does not scan as the disk"

# Multifile: a part every 1,331,200 sectors; the set reads across the boundary.
src=$work/long.img
truncate -s $(((1331200 + 4096) * 512)) "$src"
printf 'before the boundary' | dd of="$src" bs=512 seek=1331199 conv=notrunc status=none
printf 'after the boundary' | dd of="$src" bs=512 seek=1331200 conv=notrunc status=none
mkdir "$work/multi"
"$cli" image "$src" --dest "$work/multi/Image.img" --multifile < /dev/null > /dev/null 2>&1 || fail "multifile"
[ "$(stat -c %s "$work/multi/Image0.img")" -eq $((1331200 * 512)) ] || fail "multifile: the first part's size"
cat "$work/multi/Image0.img" "$work/multi/Image1.img" | cmp -s - "$src" || fail "multifile: the bytes"
diff <("$cli" dump "$work/multi" --sector 1331199 --count 2) <("$cli" dump "$src" --sector 1331199 --count 2) > /dev/null ||
    fail "multifile: the set does not read across its boundary"
# A range ending exactly at a part's end: one part, and the stale second one goes. (The map of
# the longer range is refused for it: without the map the image starts afresh.)
rm "$work/multi/Image.map"
"$cli" image "$src" --range 63 1331263 --dest "$work/multi/Image.img" --multifile < /dev/null > /dev/null 2>&1
[ "$(stat -c %s "$work/multi/Image0.img")" -eq $((1331200 * 512)) ] && [ ! -e "$work/multi/Image1.img" ] ||
    fail "multifile: a range of exactly one part"
rm -f "$work/multi"/Image*.img

# Onto a second disk: the consent, a disk of exactly the job's size, then the copy.
source=$fixtures/fat16.img
target=$work/target.img
truncate -s "$(stat -c %s "$source")" "$target"
export VORNIX_DISKS="$source:$target"
if "$cli" image "$source" --to-disk 1 < /dev/null > /dev/null 2>&1; then fail "no consent off a terminal"; fi
[ "$(tr -d '\0' < "$target" | wc -c)" -eq 0 ] || fail "written without consent"
"$cli" image "$source" --to-disk 1 --yes < /dev/null > /dev/null 2> "$work/err.txt" && fail "a disk of the job's size"
grep -q "Insufficient free space on target. Please change target drive." "$work/err.txt" || fail "its message"
truncate -s $(($(stat -c %s "$source") + 1048576)) "$target"
"$cli" image "$source" --to-disk 1 --yes < /dev/null > /dev/null 2>&1 || fail "onto disk 1"
[ "$(head -c "$(stat -c %s "$source")" "$target" | sum)" = "$(sum < "$source")" ] || fail "disk 1 does not hold the source"
unset VORNIX_DISKS

# Ctrl-C: the parts written stay, the result says aborted, exit 130.
truncate -s 2G "$work/huge.img"  # sparse; far more than is written before the signal
mkdir "$work/stopped"
"$cli" image "$work/huge.img" --dest "$work/stopped/Image.img" < /dev/null > /dev/null 2> "$work/stop.txt" &
pid=$!
sleep 0.2
kill -INT $pid
code=0
wait $pid || code=$?
[ "$code" -eq 130 ] || fail "Ctrl-C: exit code $code"
grep -q "Image creation aborted." "$work/stop.txt" || fail "Ctrl-C: the message"
[ -s "$work/stopped/Image0.img" ] || fail "Ctrl-C: the part written"
rm -f "$work/stopped/Image0.img"
echo "image: all checks passed"
