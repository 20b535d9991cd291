#!/usr/bin/env bash
# Chisel demo: disassembles the assembled example images with chisel-cli at their own addresses,
# shows the listing of hello.asm, and assembles each source output again with anvil-cli (an org
# line for the address in front) to show that it gives the very same bytes.
set -euo pipefail
bin=$(cd "${1:?usage: 20-chisel.sh BIN_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/chisel-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Chisel: the example images, disassembled and assembled again"
status=0
for src in "$root"/examples/*.asm; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .asm)
  out=$work/$name
  summary=$("$bin/anvil-cli" -q -b "$out.bin" "$src" 2>&1) || { echo "$name.asm: $summary"; status=1; continue; }
  low=$(sed -n 's/.*lowest \([0-9A-F]\{4\}\).*/\1/p' <<<"$summary")
  chisel=$("$bin/chisel-cli" --offset "$low" -l "$out.dls" -s "$out.ds" "$out.bin" 2>&1) || {
    echo "$name.bin: $chisel"; status=1; continue; }
  { printf ' org 0%sh\r\n' "$low"; cat "$out.ds"; } >"$out.again.asm"
  again=$("$bin/anvil-cli" -q --z180 -b "$out.again.bin" "$out.again.asm" 2>&1) || true
  if cmp -s "$out.bin" "$out.again.bin"; then
    verdict="assembles back to the same $(stat -c %s "$out.bin") bytes"
  else
    verdict="DIFFERS after assembling again: $again"
    status=1
  fi
  printf '%-12s %s; %s\n' "$name.bin" "$chisel" "$verdict"
done
if [ -e "$work/hello.dls" ]; then
  echo "hello.bin as Chisel lists it:"
  tr -d '\r' <"$work/hello.dls" | expand -t 7,21,28,35,42,49,56,63,70  # the views' tab stops, in widths of "M"
fi
exit $status
