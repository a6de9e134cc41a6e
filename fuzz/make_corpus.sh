#!/usr/bin/env bash
# Makes the seed corpus of every fuzz target, fuzz/corpus/<target>/, from the
# test fixtures (tests/fixtures/*.img.gz): boot sectors, directory sectors,
# MFT records and index blocks cut out of them, and volumes cut down to a few
# hundred KiB (small inputs keep the fuzzer's changes dense in the structures
# that matter). Run it again only to change the seeds: the committed files are
# what the replay tests and the fuzz scripts use.
#
# Needs: sfdisk (fdisk) and The Sleuth Kit (ifind, fls, icat).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for archive in "$fixtures"/*.img.gz; do gzip -dc "$archive" > "$work/$(basename "$archive" .gz)"; done
fat12=$work/fat12.img fat16=$work/fat16.img fat32=$work/fat32.img ntfs=$work/ntfs.img

sectors() { dd if="$1" bs=512 skip="$2" count="$3" status=none; }  # image first count
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }                    # image offset
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }  # file offset bytes

rm -rf "$corpus"
mkdir -p "$corpus"/{partition_table,fat_boot,directory_entry,fat_quick_scan,ntfs_boot,ntfs_record,run_list,index_block,ntfs_quick_scan,ntfs_exhaustive_scan,raw_search}

# ---- FAT volumes cut down ----
# fat32.img has 630 sectors a FAT: keep its 32 reserved sectors (boot sector,
# FS information sector, backup boot sector at 6), the first 4 sectors of each
# FAT and the first 160 clusters (one sector each), and say 4 sectors a FAT in
# both boot sectors. Cluster numbers stay as they were.
reserved=$(u16 "$fat32" 14) spf=$(u32 "$fat32" 36)
fat32cut=$work/fat32-cut.img
{
    sectors "$fat32" 0 "$reserved"
    sectors "$fat32" "$reserved" 4
    sectors "$fat32" $((reserved + spf)) 4
    sectors "$fat32" $((reserved + 2 * spf)) 160
} > "$fat32cut"
put "$fat32cut" $((0x24)) '\x04\x00\x00\x00'
put "$fat32cut" $((6 * 512 + 0x24)) '\x04\x00\x00\x00'

sectors "$fat12" 0 128 > "$corpus/fat_quick_scan/fat12-first-64k"
sectors "$fat16" 0 192 > "$corpus/fat_quick_scan/fat16-first-96k"
cp "$fat32cut" "$corpus/fat_quick_scan/fat32-cut-down"

# Boot-sector validation reads the boot sector and the second FAT's first sector.
sectors "$fat12" 0 11 > "$corpus/fat_boot/fat12-to-second-fat"
sectors "$fat16" 0 37 > "$corpus/fat_boot/fat16-to-second-fat"
sectors "$fat32cut" 0 40 > "$corpus/fat_boot/fat32-to-second-fat"
# A FAT32 volume whose first boot sector is gone: the backup 6 sectors on.
{ head -c 512 /dev/zero; sectors "$fat32cut" 1 39; } > "$corpus/fat_boot/fat32-backup-boot-only"

# Directory sectors: the entry decoded is in the last sector, the long names
# may begin in the ones before it.
root12=$(( $(u16 "$fat12" 14) + 2 * $(u16 "$fat12" 22) ))
root16=$(( $(u16 "$fat16" 14) + 2 * $(u16 "$fat16" 22) ))
root32=$(( reserved + 2 * spf ))  # cluster 2, the root's first
sectors "$fat12" "$root12" 2 > "$corpus/directory_entry/fat12-root"
sectors "$fat16" "$root16" 2 > "$corpus/directory_entry/fat16-root"
sectors "$fat32" "$root32" 1 > "$corpus/directory_entry/fat32-root-sector-1"
sectors "$fat32" "$root32" 3 > "$corpus/directory_entry/fat32-root-sectors-1-3"
sectors "$fat32" $((root32 + 3)) 2 > "$corpus/directory_entry/fat32-root-sectors-4-5"

# ---- partition tables ----
# A 32 KiB disk: primary FAT16 (type 6), NTFS by type holding FAT32, FAT32 by
# type without a boot sector, and an extended partition whose chain holds a
# FAT12 (type 1), an NTFS and a FAT16-by-type (0x0E) logical partition.
disk=$work/disk.img
truncate -s 32K "$disk"
printf '%s\n' "label: dos" "label-id: 0x0a0b0c0d" "start=4, size=8, type=6" "start=12, size=8, type=7" \
    "start=20, size=4, type=c" "start=24, size=40, type=5" "start=26, size=8, type=1" \
    "start=36, size=8, type=7" "start=46, size=8, type=e" |
    sfdisk -q --no-reread --no-tell-kernel "$disk" > /dev/null
for part in "4 $fat16" "12 $fat32" "26 $fat12" "36 $ntfs"; do
    set -- $part
    sectors "$2" 0 1 | dd of="$disk" bs=512 seek="$1" conv=notrunc status=none
done
cp "$disk" "$corpus/partition_table/extended-chain-32k"
sectors "$work/partitions.img" 0 1 > "$corpus/partition_table/fixture-mbr-only"
sectors "$work/sample-disk.img" 0 1 > "$corpus/partition_table/sample-disk-mbr-only"
for v in fat16 fat32 ntfs; do sectors "$work/$v.img" 0 1 > "$corpus/partition_table/single-$v-volume"; done
# A 40 KiB GPT disk: an EFI system entry holding a FAT32 boot sector and a
# basic data entry holding an NTFS one, with both headers and entry arrays.
gpt=$work/gpt.img
truncate -s 40K "$gpt"
printf '%s\n' "label: gpt" "first-lba: 34" "start=34, size=4, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=\"EFI\"" \
    "start=38, size=4, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, name=\"Data\"" |
    sfdisk -q --no-reread --no-tell-kernel "$gpt" > /dev/null
sectors "$fat32" 0 1 | dd of="$gpt" bs=512 seek=34 conv=notrunc status=none
sectors "$ntfs" 0 1 | dd of="$gpt" bs=512 seek=38 conv=notrunc status=none
cp "$gpt" "$corpus/partition_table/gpt-40k"

# ---- NTFS ----
spc=$(od -An -tu1 -j 13 -N1 "$ntfs" | tr -d ' ')
mft=$(( $(u32 "$ntfs" 48) * spc ))
# The boot sector and the first 24 MFT records (the system files and the
# root), and a larger cut that reaches the first user files.
sectors "$ntfs" 0 $((mft + 48)) > "$corpus/ntfs_quick_scan/ntfs-mft-records-0-23"
sectors "$ntfs" 0 192 > "$corpus/ntfs_quick_scan/ntfs-first-96k"
sectors "$ntfs" 0 $((mft + 2)) > "$corpus/ntfs_boot/boot-to-mft-record-0"
# The first boot sector gone: the backup in the range's last sector.
{ head -c 512 /dev/zero; sectors "$ntfs" 1 $((mft + 1)); tail -c 512 "$ntfs"; } > "$corpus/ntfs_boot/backup-boot-only"

# MFT records as they lie on the disk (fixups not applied), by number.
icat "$ntfs" 0 > "$work/mft"
record() { dd if="$work/mft" bs=1024 skip="$1" count=1 status=none > "$2"; }  # number file
inode() { ifind -n "$1" "$ntfs"; }
deleted() { fls -r -d "$ntfs" | grep -F "	$1" | head -1 | sed 's/^[^*]*\* *\([0-9]*\).*/\1/'; }
unicode=$(fls -p "$ntfs" | grep -a 'with a rather long name' | head -1 | sed 's/^[^ ]* *\([0-9]*\).*/\1/')
r=$corpus/ntfs_record
record 0 "$r/mft"
record 5 "$r/root-folder"
record "$(inode Many)" "$r/folder-with-index-blocks"
record "$(inode Links/linked.txt)" "$r/file-with-attribute-list"
record "$(inode tiny.txt)" "$r/resident-file"
record "$(inode sparse.bin)" "$r/sparse-file"
record "$unicode" "$r/unicode-name"
record "$(deleted 'Projects/gone.txt')" "$r/deleted-file"
record "$(deleted 'Old stuff')" "$r/deleted-folder"

# Run lists: a record whose sectors 0-1 are the volume's start, and bare
# mapping pairs (header byte: length size low, offset size high).
record 0 "$corpus/run_list/mft-record"
record "$(inode fragmented.bin)" "$corpus/run_list/fragmented-file"
record "$(inode sparse.bin)" "$corpus/run_list/sparse-file"
record "$(inode large.bin)" "$corpus/run_list/large-file"
record "$(inode Links/linked.txt)" "$corpus/run_list/file-with-attribute-list"
printf '\x31\x08\x00\x10\x00\x00' > "$corpus/run_list/pairs-one-run"
printf '\x21\x10\x00\x01\x01\x20\x11\x04\xf0\x00' > "$corpus/run_list/pairs-sparse-and-backwards"
printf '\x88\x01\x00\x00\x00\x01\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\x7f\x00' > "$corpus/run_list/pairs-eight-byte-fields"

# Index blocks: the first three 4 KiB INDX blocks of the volume.
grep -obUa INDX "$ntfs" | cut -d: -f1 | awk '$1 % 4096 == 0' | head -3 | {
    n=0
    while read -r offset; do
        n=$((n + 1))
        dd if="$ntfs" bs=4096 skip=$((offset / 4096)) count=1 status=none > "$corpus/index_block/indx-$n"
    done
}

# The exhaustive scan: the fixture's first MFT records, and a small disk of
# two directories (records 40 and 45 at sectors 20 and 22, their indexes from
# clusters 4 and 5) whose first index blocks lie on a volume of 8 sectors a
# cluster from sector 8: once as it is (found by inference), once with the
# volume's boot sector at 8.
cp "$corpus/ntfs_quick_scan/ntfs-mft-records-0-23" "$corpus/ntfs_exhaustive_scan/"
python3 - "$corpus/ntfs_exhaustive_scan" <<'EOF'
import struct, sys
def directory(name, own, index_start):
    r = bytearray(1024)
    r[0:4] = b"FILE"
    struct.pack_into("<HHHHI", r, 4, 0x30, 3, 0, 0, 0)
    struct.pack_into("<HH", r, 0x14, 0x38, 3)
    struct.pack_into("<I", r, 0x1C, 1024)
    attrs = bytearray()
    fn = struct.pack("<Q", 5) + bytes(0x38) + bytes([len(name), 1]) + name.encode("utf-16-le")
    fn_len = (0x18 + len(fn) + 7) & ~7
    attrs += struct.pack("<IIBBHIHH", 0x30, fn_len, 0, 0, 0, 0, 0, 0)[:0x10] + struct.pack("<IH", len(fn), 0x18) + bytes(2)
    attrs += fn + bytes(fn_len - 0x18 - len(fn))
    root = bytearray(0x80); struct.pack_into("<I", root, 0x30, own); root[0x70] = 3
    attrs += struct.pack("<IIBB", 0x90, 0xA0, 0, 4) + bytes(6) + struct.pack("<IH", 0x80, 0x20) + bytes(2)
    attrs += "$I30".encode("utf-16-le") + root
    pairs = bytes([0x11, 1, index_start, 0])
    attrs += struct.pack("<IIBB", 0xA0, 0x50, 1, 4) + bytes(22) + struct.pack("<H", 0x48) + bytes(0x1E)
    attrs += "$I30".encode("utf-16-le") + pairs + bytes(4)
    r[0x38:0x38 + len(attrs)] = attrs
    struct.pack_into("<I", r, 0x38 + len(attrs), 0xFFFFFFFF)
    return r
def index_block(owner):
    b = bytearray(512); b[0:4] = b"INDX"
    struct.pack_into("<I", b, 0x18, 0x28); struct.pack_into("<I", b, 0x20, 0xFE8); struct.pack_into("<I", b, 0x50, owner)
    return b
disk = bytearray(64 * 512)
for sector, data in ((20, directory("A", 40, 4)), (22, directory("B", 45, 5)), (40, index_block(40)), (48, index_block(45))):
    disk[sector * 512:sector * 512 + len(data)] = data
open(sys.argv[1] + "/inferred-volume", "wb").write(disk)
boot = bytearray(512); boot[3:11] = b"NTFS    "; boot[0x0D] = 8
struct.pack_into("<Q", boot, 0x28, 56); boot[510:512] = b"\x55\xaa"
disk[8 * 512:9 * 512] = boot
open(sys.argv[1] + "/volume-with-boot-sector", "wb").write(disk)
EOF

# The raw search: a small disk with an end of each kind (size field, footer,
# fixed size, database pages), and two compound documents.
python3 - "$corpus/raw_search" <<'EOF'
import sys
def disk(parts, sectors):
    b = bytearray(512 * sectors)
    for sector, at, data in parts:
        b[sector * 512 + at:sector * 512 + at + len(data)] = data
    return b
def utf16(text):
    return text.encode("utf-16-le")
open(sys.argv[1] + "/each-kind", "wb").write(disk([
    (1, 0, b"BM\xe8\x03\x00\x00"), (4, 0, b"\xff\xd8\xff\xe0\x00\x10JFIF"), (6, 300, b"\xff\xd9"),
    (9, 0, b"<html>x</html>"), (10, 0, b"RIFF\x00\x00\x00\x00"), (11, 4, b"\xd0\x07\x00\x00"), (14, 0, b"reg"),
    (16, 0, b"\x00\x01\x00\x00Stan"), (17, 1, b"\x01"), (30, 0, b"\x00\x01\x00\x00Stan"),
    (40, 0, b"PK\x03\x04"), (41, 100, b"PK\x05\x06"), (44, 0, b"%PDF-1.4"), (45, 10, b"%%EOF")], 64))
signature = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
open(sys.argv[1] + "/compound", "wb").write(disk([
    (0, 0, signature), (2, 0, utf16("Root Entry")), (2, 128, utf16("Workbook")),
    (3, 40, b"\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04"),
    (8, 0, signature), (9, 0, utf16("Root Entry")), (9, 128, utf16("WordDocument")), (10, 500, b"Word.Document")], 16))
EOF

du -sh "$corpus"
