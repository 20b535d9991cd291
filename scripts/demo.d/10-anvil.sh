#!/usr/bin/env bash
# Anvil demo: assembles every program in examples/ with anvil-cli (listing, S-records, Intel HEX,
# debugger text and binary image, in a scratch folder) and prints the summary line of each.
set -euo pipefail
bin=$(cd "${1:?usage: 10-anvil.sh BIN_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/anvil-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Anvil: the example programs"
status=0
for src in "$root"/examples/*.asm; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .asm)
  out=$work/$name
  summary=$("$bin/anvil-cli" -q -l "$out.ls" -s "$out.mx" -x "$out.hex" -d "$out.txt" -b "$out.bin" \
              "$src" 2>&1) || status=1
  printf '%-20s %s\n' "$name.asm" "$summary"
done
# The board program of the kit, as its Intel HEX shows it.
if [ -e "$work/hello.hex" ]; then
  echo "hello.asm as Intel HEX:"
  tr -d '\r' <"$work/hello.hex"
  echo
fi
exit $status
