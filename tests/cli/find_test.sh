#!/usr/bin/env bash
# vornix-cli scan --find on the sample disk: the name rules, deletion, size
# and date filters, the last match first, and options that do not read.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"
disk=$fixtures/sample-disk.img
names() { sed -E 's/  \[.*$//'; }

# A plain text anywhere in the name, in any case; the last found first.
"$cli" scan "$disk" --partition 1 --find DOC | names > "$work/doc"
printf '%s\n' "Old draft.doc" "Thesis final.doc" "Documents" | diff -u - "$work/doc" || fail "doc"
grep -q '^Thesis final.doc  \[File\]  Documents  250000  05-Mar-2008 17:09  ' \
    <("$cli" scan "$disk" --partition 1 --find thesis) || fail "row"
# "*.*": names with a dot only, so no folder here.
"$cli" scan "$disk" --partition 1 --find '*.*' | names | grep -qx "Photos" && fail "*.* took a folder"
# Deleted only, on NTFS.
"$cli" scan "$disk" --partition 2 --find '*' --deleted only | names | LC_ALL=C sort > "$work/deleted"
printf '%s\n' "Old report.txt" "Scratch" "todo.txt" | diff -u - "$work/deleted" || fail "deleted only"
# Sizes: files only; 100 to 200 KB.
"$cli" scan "$disk" --partition 1 --find '*' --size 100 200 KB | names > "$work/size"
printf '%s\n' "sunset.jpg" "beach.jpg" | diff -u - "$work/size" || fail "size"
# Dates: the photos were made on 5 March 2008.
"$cli" scan "$disk" --partition 1 --find '*.jpg' --date created 01-03-2008 31-03-2008 | names | wc -l | grep -qx 2 ||
    fail "date in"
[ -z "$("$cli" scan "$disk" --partition 1 --find '*.jpg' --date created 06-03-2008 31-03-2008)" ] || fail "date out"
# JSON keeps the listing's objects, in the search's order.
"$cli" scan "$disk" --partition 1 --find todo --json > "$work/none.json"
[ ! -s "$work/none.json" ] || fail "FAT32 has no todo"
"$cli" scan "$disk" --partition 2 --find todo --json | grep -q '"name":"todo.txt","path":"Scratch/todo.txt","deleted":true' ||
    fail "json"
# Options that do not read: exit code 2 before any scan.
set +e
"$cli" scan "$disk" --partition 1 --find a --date made 01-01-2000 01-01-2001 2>/dev/null; [ $? -eq 2 ] || fail "bad kind"
"$cli" scan "$disk" --partition 1 --find a --size 1 2 TB 2>/dev/null; [ $? -eq 2 ] || fail "bad unit"
"$cli" scan "$disk" --partition 1 --deleted only 2>/dev/null; [ $? -eq 2 ] || fail "--deleted without --find"
exit 0
