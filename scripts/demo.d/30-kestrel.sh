#!/usr/bin/env bash
# Kestrel demo: board programs assembled with Anvil, keyed into the board through the monitor with
# kestrel-cli, run, their display read, and one recorded back to tape.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Last address of the data records of an Intel HEX file, as four hex digits.
last_address() {
  local line last=0
  while read -r line; do
    line=${line%$'\r'}
    [[ $line == :* ]] || continue
    local n=$((16#${line:1:2})) a=$((16#${line:3:4}))
    (( n > 0 && a + n - 1 > last )) && last=$((a + n - 1))
  done < "$1"
  printf '%04X' "$last"
}

# The data bytes of the records of an Intel HEX file, one "address byte" pair a line; only each
# record's own count of bytes, so the stream checksum at the end of the tape's last line is left out.
data_bytes() {
  local line
  while read -r line; do
    line=${line%$'\r'}
    [[ $line == :* ]] || continue
    local n=$((16#${line:1:2})) a=$((16#${line:3:4})) i
    for ((i = 0; i < n; i++)); do printf '%04X %s\n' $((a + i)) "${line:9+2*i:2}"; done
  done < "$1"
}

# anvil-cli SOURCE OUTPUTS...: assemble, printing the assembler's summary line.
assemble() {
  local source=$1; shift
  echo "   $("$bin/anvil-cli" -q "$@" "$source" 2>&1 >/dev/null)"
}

echo "== Kestrel: examples/counter.asm assembled with anvil-cli"
assemble examples/counter.asm -l "$work/counter.ls" -x "$work/counter.hex"
cat "$work/counter.hex"; echo

echo "== keyed in through the monitor (kestrel-cli --type-hex), started with 8000@R"
for steps in 100000 1000000; do
  printf '   display after %7d instructions: [%s]\n' "$steps" \
    "$("$bin/kestrel-cli" --type-hex "$work/counter.hex" --keys 8000@R --steps "$steps" --display)"
done

end=$(last_address "$work/counter.hex")
echo "== recorded to tape with 8000@${end}S"
echo "   memory as keyed in (--dump 8000:48):"
"$bin/kestrel-cli" --type-hex "$work/counter.hex" --keys "8000@${end}S" --tape "$work/tape.hex" --dump 8000:48 |
  sed 's/^/   /'
echo "   the recorder's lines (--tape):"
sed 's/^/   /' "$work/tape.hex"
if [[ $(data_bytes "$work/tape.hex") == "$(data_bytes "$work/counter.hex")" ]]; then
  echo "   the tape's data bytes are the assembler's bytes"
else
  echo "   the tape's data bytes differ from the assembler's" >&2
  exit 1
fi

echo "== examples/keypad.asm: keys read through the ports while it runs"
assemble examples/keypad.asm -x "$work/keypad.hex"
for key in 3 A W X; do
  printf '   key %s: [%s]\n' "$key" \
    "$("$bin/kestrel-cli" --type-hex "$work/keypad.hex" --keys "8000@R$key" --steps 5000 --display)"
done
echo "   (X ends the program: ret goes back to the monitor)"
