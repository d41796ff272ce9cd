#!/bin/sh
# Scans the demo's sample batch into the folder given: a letter of our own in PostScript,
# rendered by Ghostscript as a scanner would, pages 1 to 3 as bilevel TIFF G4 at 200 dpi
# (page1.tif ...) and page 4 as a colour JPEG at 100 dpi (photo.jpg).
set -eu
DIR=${1:?usage: demo-scans.sh <folder>}
mkdir -p "$DIR"
cat > "$DIR/letter.ps" <<'PS'
%!PS
/page {
  /n exch def
  /Helvetica-Bold findfont 36 scalefont setfont 72 740 moveto (Sample scan, page ) show
  n 1 string cvs show
  /Helvetica findfont 13 scalefont setfont
  0 1 24 { /i exch def 72 690 i 20 mul sub moveto
    (The quick brown fox jumps over the lazy dog. 0123456789 \(sample text line\)) show } for
  0.3 setgray 72 90 451 80 rectfill 1 setgray 96 120 moveto (Stamp area) show
  showpage
} def
1 page 2 page 3 page 4 page
PS
scan() { # device, resolution, first page, last page, output
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE="$1" -r"$2" -sPAPERSIZE=a4 -dFIXEDMEDIA \
     -dFirstPage="$3" -dLastPage="$4" -sOutputFile="$5" "$DIR/letter.ps"
}
scan tiffg4 200 1 3 "$DIR/page%d.tif"
scan jpeg 100 4 4 "$DIR/photo.jpg"
