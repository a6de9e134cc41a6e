#!/usr/bin/env bash
# The NTFS exhaustive scan through vornix-cli, on the NTFS fixture volume
# (made by mkntfs, filled through ntfs-3g):
#   - laid from sector 63 on a disk that no partition table describes: the
#     search finds it from its boot sector with its true start and end, and
#     once more by inference when both boot sectors are zeroed;
#   - with $MFT's own record and its mirror's copy zeroed: the quick scan
#     cannot start and hands over to the exhaustive scan.
# Every time the files come back as a recovery of the intact volume gives them.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"
zero() { dd if=/dev/zero of="$1" bs=512 seek="$2" count="$3" conv=notrunc status=none; }  # image sector count
u64() { od -An -tu8 -j "$2" -N8 "$1" | tr -d ' '; }                                      # image offset

vol=$fixtures/ntfs.img
sectors=$(($(stat -c %s "$vol") / 512))
total=$(u64 "$vol" $((0x28)))  # the backup boot sector follows the volume's counted sectors
"$cli" recover "$vol" --partition 1 --deleted include --dest "$work/ref" < /dev/null > /dev/null
same() { # label dest: the recovered user files equal the intact volume's (the scan adds an empty Lost)
    rmdir "$2/Lost" 2> /dev/null || true
    diff -r -x '$*' "$2" "$work/ref" > /dev/null || fail "$1: not what the intact volume gives"
}

disk=$work/lost.img
head -c $((63 * 512)) /dev/zero > "$disk"
cat "$vol" >> "$disk"
end=$((63 + sectors))
"$cli" search-fs "$disk" --range 0 $end --fs NTFS --json < /dev/null > "$work/found.json"
expected="{\"format\":1,\"number\":1,\"fs\":\"NTFS\",\"start\":63,\"end\":$((63 + total + 1)),\"sectors_per_cluster\":8}"
diff -u <(echo "$expected") "$work/found.json" || fail "the lost volume from its boot sector"
"$cli" recover "$disk" --range 0 $end --fs NTFS --search-fs --pick 1 --deleted include --dest "$work/found" \
    < /dev/null > /dev/null || fail "recover --pick 1"
same "from its boot sector" "$work/found"

zero "$disk" 63 1
zero "$disk" $((63 + total)) 1
"$cli" search-fs "$disk" --range 0 $end --fs NTFS < /dev/null | grep -Eq "^1 +NTFS +63 +$end +8 " ||
    fail "the volume inferred from its index blocks"
"$cli" recover "$disk" --range 0 $end --fs NTFS --search-fs --pick 1 --deleted include --dest "$work/inferred" \
    < /dev/null > /dev/null || fail "recover the inferred volume"
same "inferred" "$work/inferred"

broken=$work/broken.img
cp "$vol" "$broken"
mft=$(($(u64 "$vol" $((0x30))) * 8)) mirror=$(($(u64 "$vol" $((0x38))) * 8))
zero "$broken" $mft 2
zero "$broken" $mirror 2
"$cli" scan "$broken" --partition 1 < /dev/null > "$work/broken.txt" || fail "scan the volume without its MFT record"
grep -q "Annual report.doc" "$work/broken.txt" || fail "a file three folders down, by its name"
"$cli" recover "$broken" --partition 1 --deleted include --dest "$work/broken" < /dev/null > /dev/null ||
    fail "recover the volume without its MFT record"
same "without its MFT record" "$work/broken"

echo "ntfs exhaustive: all checks passed"
