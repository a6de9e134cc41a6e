#!/usr/bin/env bash
# GPT disks: gpt-disk.img (the sample disk's volumes under a GPT made by
# sfdisk) lists and scans as the sample disk does, also with its primary
# header wiped; and a sparse disk of 3 TiB with the same volumes beyond
# 2 TiB lists them where they are and gives their files back byte for byte.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"
sample=$fixtures/sample-disk.img gpt=$fixtures/gpt-disk.img

"$cli" partitions "$gpt" > "$work/gpt.txt"
head -1 "$work/gpt.txt" | grep -qx "Scheme: GPT" || fail "scheme"
grep -Eq '^1 +Partition - 1 \( FAT32 \) +FAT32 +2048 +83968  40 MB  EFI system$' "$work/gpt.txt" || fail "row 1"
grep -Eq '^2 +Partition - 2 \( NTFS \) +NTFS +83968 +133120  24 MB  Basic data$' "$work/gpt.txt" || fail "row 2"
"$cli" partitions "$gpt" --json | grep -q '"scheme":"GPT","number":2,.*"name":"Basic data"' || fail "json"
for n in 1 2; do
    "$cli" scan "$sample" --partition $n > "$work/mbr$n.txt"
    "$cli" scan "$gpt" --partition $n > "$work/gpt$n.txt"
    diff -q "$work/mbr$n.txt" "$work/gpt$n.txt" > /dev/null || fail "partition $n lists otherwise than on the MBR disk"
done

# The primary header wiped: the backup at the last sector serves.
cp "$gpt" "$work/damaged.img"
dd if=/dev/zero of="$work/damaged.img" bs=512 seek=1 count=1 conv=notrunc status=none
"$cli" partitions "$work/damaged.img" | head -1 | grep -q "^Scheme: GPT (the backup header" || fail "backup not said"
"$cli" partitions "$work/damaged.img" | grep -Eq '^2 +Partition - 2 \( NTFS \) +NTFS +83968 +133120 ' ||
    fail "backup entries"

# 3 TiB, sparse: the FAT32 volume from sector 4,400,000,000, the NTFS one after it.
big=$work/big.img fat=4400000000 ntfs=4400100000
truncate -s 3T "$big"
printf '%s\n' 'label: gpt' "start=$fat, size=81920, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B" \
    "start=$ntfs, size=49152, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7" | sfdisk -q "$big"
dd if="$sample" of="$big" bs=512 skip=2048 seek=$fat count=81920 conv=notrunc status=none
dd if="$sample" of="$big" bs=512 skip=83968 seek=$ntfs count=49152 conv=notrunc status=none
"$cli" partitions "$big" | grep -Eq "^1 +Partition - 1 \( FAT32 \) +FAT32 +$fat +$((fat + 81920)) " || fail "big row 1"
"$cli" partitions "$big" | grep -Eq "^2 +Partition - 2 \( NTFS \) +NTFS +$ntfs +$((ntfs + 49152)) " || fail "big row 2"
for n in 1 2; do
    "$cli" scan "$big" --partition $n > "$work/big$n.txt"
    diff -u "$work/mbr$n.txt" "$work/big$n.txt" || fail "partition $n beyond 2 TiB lists otherwise"
    "$cli" recover "$sample" --partition $n --dest "$work/from-mbr$n" --deleted include > /dev/null
    "$cli" recover "$big" --partition $n --dest "$work/from-big$n" --deleted include > /dev/null
    diff -r "$work/from-mbr$n" "$work/from-big$n" || fail "partition $n beyond 2 TiB saves otherwise"
done
[ -s "$work/from-big2/Documents/Thesis final.doc" ] || fail "nothing saved"
# The exhaustive scans and the searches for lost file systems beyond 2 TiB.
for n in 1 2; do
    "$cli" scan "$sample" --partition $n --exhaustive > "$work/mbr-ex$n.txt"
    "$cli" scan "$big" --partition $n --exhaustive > "$work/big-ex$n.txt"
    diff -u "$work/mbr-ex$n.txt" "$work/big-ex$n.txt" || fail "exhaustive scan of partition $n beyond 2 TiB"
done
range="$((fat - 100)) $((ntfs + 49152 + 100))"
"$cli" search-fs "$big" --range $range --fs NTFS --json | grep -q "\"start\":$ntfs," || fail "NTFS search beyond 2 TiB"
"$cli" search-fs "$big" --range $range --fs FAT32 --json | grep -q "\"start\":$fat," || fail "FAT32 search beyond 2 TiB"
# A scan log cannot hold its sectors: refused, not written wrong.
"$cli" scan "$big" --partition 2 --save-log "$work/big" > /dev/null 2> "$work/log.err" && fail "log written"
grep -q "sector 4294967295" "$work/log.err" || fail "log refusal unexplained"
[ ! -e "$work/BIG.ST4" ] || fail "a log file was left"
echo "cli gpt: all checks passed"
