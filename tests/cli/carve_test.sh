#!/usr/bin/env bash
# vornix-cli carve on raw.img (made by make_raw_fixture.py): every planted
# file of a known type comes back whole (the original a prefix of its copy)
# under its type's folder, the two the rules leave out (a JPEG with Exif
# only, an HTML page that starts <!DOCTYPE) do not, and nothing else is
# carved. Then Ctrl-C stops the search as Step 3's Stop does.
# Arguments: the vornix-cli program, the unpacked fixtures, the fixture sources.
set -euo pipefail
cli=$1 fixtures=$2 sources=$3
source "$(dirname "$0")/test_common.sh"

"$cli" carve "$fixtures/raw.img" --types all --dest "$work/out" --json < /dev/null > "$work/carved.json" 2> "$work/err.txt" ||
    fail "carve: $(cat "$work/err.txt")"
grep -q "Raw Saving Completed Successfully." "$work/err.txt" || fail "the result message"
field() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",}]*\).*/\1/p"; }  # a field of one JSON line
planted=0
while read -r sector folder size md5; do
    line=$(grep "\"first_sector\":$sector," "$work/carved.json" || true)
    if [ "$folder" = "-" ]; then
        [ -z "$line" ] || fail "sector $sector: carved though the rules leave it out"
        continue
    fi
    [ -n "$line" ] || fail "$folder at sector $sector: not carved"
    [ "$(field type <<< "$line")" = "$folder" ] || fail "$folder at sector $sector: carved as $(field type <<< "$line")"
    path=$(field path <<< "$line")
    [ "$(head -c "$size" "$path" | md5sum | cut -d' ' -f1)" = "$md5" ] || fail "$folder at sector $sector: cut"
    [ $(($(stat -c %s "$path") % 512)) -eq 0 ] || fail "$folder at sector $sector: not whole sectors"
    planted=$((planted + 1))
done < "$sources/raw.img.txt"
[ "$(wc -l < "$work/carved.json")" -eq "$planted" ] || fail "files carved that were not planted"
grep -q "^Raw Search Completed" <(tr '\r' '\n' < "$work/data/Recovery Log.txt") || fail "the Recovery History"

# Types by name; numbering per type from 0.
"$cli" carve "$fixtures/raw.img" --types JPEG,PNG --dest "$work/two" < /dev/null > /dev/null 2>&1 || fail "two types"
[ "$(cd "$work/two" && find . -type f | sort | tr '\n' ' ')" = "./JPEG/0.JPEG ./PNG/0.PNG " ] || fail "two types: $(find "$work/two" -type f)"
if "$cli" carve "$fixtures/raw.img" --types JPEG,GIF --dest "$work/x" < /dev/null 2> /dev/null; then fail "an unknown type"; fi

# Ctrl-C: the search stops after its block, says so, and exits non-zero.
big=$work/big.img
truncate -s 64G "$big"  # sparse: read as zeros, far longer than the wait
"$cli" carve "$big" --types all --dest "$work/stopped" < /dev/null > /dev/null 2> "$work/stop.txt" &
pid=$!
sleep 0.5
kill -INT $pid
code=0
wait $pid || code=$?
[ "$code" -eq 130 ] || fail "Ctrl-C: exit code $code"
grep -q "Raw Search Aborted." "$work/stop.txt" || fail "Ctrl-C: the message"
echo "carve: all checks passed ($planted planted files whole)"
