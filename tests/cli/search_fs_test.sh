#!/usr/bin/env bash
# vornix-cli search-fs and scan/recover --search-fs --pick N on a disk that
# no partition table describes: the FAT16 and FAT32 fixture volumes (made by
# mkfs.fat and mtools) laid one after the other from sector 63. Both are
# found from their boot sectors, and the FAT32 one again by inference when
# its boot sectors are gone; every file comes back as a recovery of the
# intact volume gives it.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"

disk=$work/lost.img
head -c $((63 * 512)) /dev/zero > "$disk"
cat "$fixtures/fat16.img" "$fixtures/fat32.img" >> "$disk"
end=$(($(stat -c %s "$disk") / 512))
fat32=$((63 + 32768))

"$cli" search-fs "$disk" --range 0 $end --fs FAT16 --json < /dev/null > "$work/found.json"
expected="{\"format\":1,\"number\":1,\"fs\":\"FAT16\",\"start\":63,\"end\":$fat32,\"sectors_per_cluster\":4}
{\"format\":1,\"number\":2,\"fs\":\"FAT32\",\"start\":$fat32,\"end\":$end,\"sectors_per_cluster\":1}"
diff -u <(echo "$expected") "$work/found.json" || fail "both lost volumes from their boot sectors"

# Recovered as from the intact volumes (the exhaustive scan adds an empty Lost).
same() { # label dest reference
    rmdir "$2/Lost" 2> /dev/null || true
    diff -r "$2" "$3" > /dev/null || fail "$1: not what the intact volume gives"
}
"$cli" recover "$fixtures/fat16.img" --partition 1 --deleted include --dest "$work/ref16" > /dev/null
"$cli" recover "$fixtures/fat32.img" --partition 1 --deleted include --dest "$work/ref32" > /dev/null
"$cli" recover "$disk" --range 0 $end --fs FAT16 --search-fs --pick 1 --deleted include --dest "$work/out16" \
    < /dev/null > /dev/null || fail "recover --pick 1"
same "pick 1" "$work/out16" "$work/ref16"
"$cli" recover "$disk" --range 0 $end --fs FAT16 --search-fs --pick 2 --deleted include --dest "$work/out32" \
    < /dev/null > /dev/null || fail "recover --pick 2"
same "pick 2" "$work/out32" "$work/ref32"

# Without its boot sector and its backup the FAT32 volume is inferred from its
# directories; its FAT copies are found before its clusters.
printf '\0%.0s' $(seq 512) | dd of="$disk" bs=512 seek=$fat32 conv=notrunc status=none
printf '\0%.0s' $(seq 512) | dd of="$disk" bs=512 seek=$((fat32 + 6)) conv=notrunc status=none
"$cli" search-fs "$disk" --range 0 $end --fs FAT32 < /dev/null | grep -Eq "^2 +FAT32 +[0-9]+ +$end +1 " ||
    fail "the FAT32 volume inferred"
"$cli" recover "$disk" --range 0 $end --fs FAT32 --search-fs --pick 2 --deleted include --dest "$work/inferred" \
    < /dev/null > /dev/null || fail "recover the inferred volume"
same "inferred" "$work/inferred" "$work/ref32"

# A FAT32 volume whose two FATs and root directory are zeroed (its boot
# sector no longer validates): the search finds it from its boot sector, the
# exhaustive scan finds every folder by its "." and ".." entries, and the
# files, written whole by mtools on a fresh volume, come back byte-identical.
vol=$work/broken32.img
cp "$fixtures/fat32.img" "$vol"
reserved=$(od -An -tu2 -j14 -N2 "$vol" | tr -d ' ')
spf=$(od -An -tu4 -j36 -N4 "$vol" | tr -d ' ')
spc=$(od -An -tu1 -j13 -N1 "$vol" | tr -d ' ')
dd if=/dev/zero of="$vol" bs=512 seek="$reserved" count=$((2 * spf + spc)) conv=notrunc status=none
span=(--range 0 $(($(stat -c %s "$vol") / 512)) --fs FAT32 --search-fs --pick 1)
"$cli" scan "$vol" "${span[@]}" < /dev/null > "$work/broken.txt" || fail "scan --search-fs of the broken volume"
grep -q "Der Zauberberg.txt" "$work/broken.txt" || fail "a file two folders down, by its name"
"$cli" recover "$vol" "${span[@]}" --dest "$work/broken" < /dev/null > /dev/null ||
    fail "recover from the broken volume"
found=0
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    ref=$(find "$work/ref32" -name "$name" -type f | head -n 1)
    [ -n "$ref" ] && cmp -s "$file" "$ref" && found=$((found + 1))
done < <(find "$work/broken" -type f -print0)
[ "$found" -ge 3 ] || fail "the files of the broken volume byte-identical ($found found)"

# Nothing to find: exit 1 with Step 2(c)'s message.
head -c $((512 * 200)) /dev/urandom > "$work/random.img"
if "$cli" search-fs "$work/random.img" --range 0 200 --fs FAT16 2> "$work/err.txt"; then fail "random bytes"; fi
grep -q "No file systems could be identified." "$work/err.txt" || fail "the message for nothing found"
echo "search-fs: all checks passed"
