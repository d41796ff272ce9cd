#!/bin/sh
# The module's whole job in one command: installs what is missing, builds qel_PDF.so, scans
# a sample batch (scripts/demo-scans.sh: bilevel TIFF G4 pages and a colour JPEG) and
# converts it to PDF from Debian's stock lua5.1 through scripts/demo.lua, which prints every
# report the module sends to the host. The results go to build/demo/.
set -eu
cd "$(dirname "$0")/.."
JOBS=$(nproc 2>/dev/null || echo 4)

./scripts/setup-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$JOBS" --target qel_PDF >/dev/null
echo "built build/release/qel_PDF.so"

OUT=build/demo
rm -rf "$OUT"
./scripts/demo-scans.sh "$OUT/scans"
echo "scanned 4 pages into $OUT/scans"
echo

lua5.1 scripts/demo.lua build/release/qel_PDF.so "$OUT"

echo
for pdf in "$OUT"/*.pdf; do
  case "$pdf" in *aes256*) pw="-upw user" ;; *) pw="" ;; esac
  # shellcheck disable=SC2086
  printf '%s: %s pages, %s, %s\n' "$pdf" \
    "$(pdfinfo $pw "$pdf" | sed -n 's/^Pages: *//p')" \
    "$(pdfinfo $pw "$pdf" | sed -n 's/^Page size: *//p')" \
    "$(pdfinfo $pw "$pdf" | sed -n 's/^Encrypted: *//p')"
done
