#!/usr/bin/env bash
# Scan logs through vornix-cli: a scan saved with --save-log and loaded with
# --load-log lists the same and recovers the same files byte-identical (the
# sample disk's FAT32 and NTFS partitions); a search saved by search-fs
# --save-log gives the same file system's listing with --pick (the sample
# disk without its partition table); a log of another disk is refused.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"

disk=$work/sample.img
cp "$fixtures/sample-disk.img" "$disk"
for p in 1 2; do
    "$cli" scan "$disk" --partition $p --json --save-log "$work/scan$p" < /dev/null > "$work/scanned.json"
    [ -f "$work/SCAN$p.ST4" ] || fail "partition $p: the log's name"
    "$cli" scan "$disk" --load-log "$work/SCAN$p.ST4" --json < /dev/null > "$work/loaded.json" ||
        fail "partition $p: --load-log"
    cmp -s "$work/scanned.json" "$work/loaded.json" || fail "partition $p: not the same listing"
    "$cli" recover "$disk" --partition $p --deleted include --dest "$work/scanned$p" < /dev/null > /dev/null
    "$cli" recover "$disk" --load-log "$work/SCAN$p.ST4" --deleted include --dest "$work/loaded$p" < /dev/null > /dev/null ||
        fail "partition $p: recover --load-log"
    diff -r "$work/scanned$p" "$work/loaded$p" > /dev/null || fail "partition $p: not the same files"
done

# The log holds the scan: with the FAT32 volume's boot sector and FATs gone,
# the listing from its log is the same.
"$cli" scan "$disk" --load-log "$work/SCAN1.ST4" --json < /dev/null > "$work/before.json"
dd if=/dev/zero of="$disk" bs=512 seek=2048 count=4096 conv=notrunc status=none
"$cli" scan "$disk" --load-log "$work/SCAN1.ST4" --json < /dev/null > "$work/after.json" ||
    fail "the log of a volume whose structures are gone"
cmp -s "$work/before.json" "$work/after.json" || fail "the listing came from the disk, not the log"

lost=$work/lost.img
cp "$fixtures/sample-disk.img" "$lost"
printf '\0%.0s' $(seq 64) | dd of="$lost" bs=1 seek=446 conv=notrunc status=none
end=$(($(stat -c %s "$lost") / 512))
for fs in FAT32 NTFS; do
    "$cli" search-fs "$lost" --range 63 $end --fs $fs --save-log "$work/search-$fs" < /dev/null > /dev/null
    "$cli" scan "$lost" --range 63 $end --fs $fs --search-fs --pick 1 --json < /dev/null > "$work/searched.json"
    "$cli" scan "$lost" --load-log "$work/SEARCH-$fs.ST2C" --pick 1 --json < /dev/null > "$work/loaded.json" ||
        fail "$fs search: --load-log"
    cmp -s "$work/searched.json" "$work/loaded.json" || fail "$fs search: not the same listing"
done

if "$cli" scan "$fixtures/fat16.img" --load-log "$work/SCAN1.ST4" < /dev/null 2> "$work/err.txt"; then
    fail "another disk's log"
fi
grep -q "You Have Selected Wrong Disk." "$work/err.txt" || fail "the message for another disk's log"
echo "logs: all checks passed"
