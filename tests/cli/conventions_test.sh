#!/usr/bin/env bash
# vornix-cli as Unix tools behave: --help everywhere, exit codes, usage errors
# on stderr, --opt=value, Ctrl-C as a Stop that leaves no cut file behind.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -uo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"

for command in "" list dump partitions scan recover; do
    "$cli" $command --help > "$work/help.txt" || fail "'$command --help' exits non-zero"
    grep -q "^Usage: vornix-cli" "$work/help.txt" || fail "'$command --help' shows no usage"
    "$cli" $command -h > /dev/null || fail "'$command -h' exits non-zero"
done
"$cli" -V | grep -qx "vornix-cli Version 4.0" || fail "-V"
"$cli" --version > /dev/null || fail "--version"

# Usage errors: exit 2, the usage on stderr and nothing on stdout.
for args in "" "frobnicate" "scan" "scan $fixtures/fat12.img" "scan $fixtures/fat12.img --partition 0" \
            "scan $fixtures/fat12.img --range 0 10" "dump $fixtures/fat12.img" "recover $fixtures/fat12.img --partition 1"; do
    "$cli" $args > "$work/out.txt" 2> "$work/err.txt"
    [ $? -eq 2 ] || fail "'$args' does not exit 2"
    [ -s "$work/out.txt" ] && fail "'$args' prints on stdout"
    grep -q "Usage: vornix-cli" "$work/err.txt" || fail "'$args' gives no usage on stderr"
done
"$cli" scan "$fixtures/fat12.img" --partition=1 --json | grep -q '"format":1' || fail "--opt=value"

# Nothing recognised: exit 1 with a message.
head -c 1048576 /dev/urandom > "$work/random.img"
"$cli" partitions "$work/random.img" > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || fail "partitions on random bytes does not exit 1"
grep -q "no partition table" "$work/err.txt" || fail "partitions on random bytes says nothing"

# Ctrl-C during a recover: not 0, and no file under its own name cut short.
if command -v mkfs.fat > /dev/null && command -v mcopy > /dev/null; then
    truncate -s 300M "$work/big.img"
    mkfs.fat -F 32 "$work/big.img" > /dev/null
    head -c 150000000 /dev/zero | tr '\0' 'v' > "$work/big.bin"
    mcopy -i "$work/big.img" "$work/big.bin" ::/big.bin
    rm "$work/big.bin"
    for delay in 0.2 0.5 1; do
        rm -rf "$work/dest"
        timeout -s INT "$delay" "$cli" recover "$work/big.img" --partition 1 --dest "$work/dest" > "$work/out.txt" 2>&1
        code=$?
        [ -f "$work/dest/big.bin" ] && [ "$code" -eq 0 ] && continue  # finished before the signal
        [ "$code" -ne 0 ] || fail "an interrupted recover exits 0"
        if [ -f "$work/dest/big.bin" ]; then
            [ "$(stat -c %s "$work/dest/big.bin")" -eq 150000000 ] || fail "a cut file under its own name"
        fi
        ls -A "$work/dest" 2> /dev/null | grep -q '\.part$' && fail "a temporary file is left behind"
    done
fi
echo "cli conventions: all checks passed"
