#!/usr/bin/env bash
# vornix-cli partitions: what Step 2 lists, and the start and length of every
# partition as The Sleuth Kit's mmls reads them (when mmls is installed).
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"

"$cli" partitions "$fixtures/partitions.img" > "$work/list.txt"
expected="1   Partition - 1 ( FAT16 )    FAT16          2048        34816  16 MB
2   Partition - 2 ( FAT32 )    FAT32         34816       116736  40 MB
3   Partition - 3 ( FAT16 )    FAT16        122880       126976  2 MB
4   Partition - 4 ( NTFS )     NTFS         129024       159744  15 MB"
head -1 "$work/list.txt" | grep -qx "Scheme: MBR" || fail "partitions.img scheme"
diff -u <(echo "$expected") <(tail -n +3 "$work/list.txt") || fail "partitions.img listing"

# A volume without a table is partition 1, ending at its own total: FAT12 and
# small FAT16 volumes keep the total in the 16-bit field, NTFS keeps its backup
# boot sector just after the sectors it counts.
for want in "fat32.img:FAT32:81920" "fat16.img:FAT16:32768" "fat12.img:FAT12:2880" "ntfs.img:NTFS:131072"; do
    IFS=: read -r img fs end <<< "$want"
    "$cli" partitions "$fixtures/$img" | tail -n +3 |
        grep -Eq "^1   Partition - 1 \( $fs \) +$fs +0 +$end " || fail "$img is one $fs volume ending at $end"
done
"$cli" scan "$fixtures/fat12.img" --partition 1 | grep -q "FAT12\|\[File\]" || fail "a floppy image scans through Step 2"

if command -v mmls > /dev/null; then
    for img in partitions.img sample-disk.img; do
        mmls "$fixtures/$img" > "$work/mmls.txt"
        "$cli" partitions "$fixtures/$img" | tail -n +3 | while read -r n _ _ _ _ _ _ fs start end _; do
            line=$(printf '%010d   %010d   %010d' "$start" $((end - 1)) $((end - start)))
            grep -q "$line" "$work/mmls.txt" || fail "$img partition $n ($fs $start-$end) is not in mmls"
        done
    done
fi
echo "cli partitions: all checks passed"
