#!/bin/sh
# The font cut (cmake/SubsetFonts.cmake) on a content of its own: an entry of the fallback list
# with a source is cut from it into its file, to the texts' characters; an entry whose file leaves
# the content folder stops the cut naming the list and the entry.
#   fallback_cut.sh <source tree> <scratch folder>
set -eu
src=$1
work=$2
face=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
subset=$(command -v hb-subset || true)
if [ -z "$subset" ] || ! command -v hb-shape >/dev/null || [ ! -f "$face" ]; then
  echo "hb-subset, hb-shape or $face is not installed"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/content/Localization" "$work/content/Fonts"
printf '<Language ID="16"><Text key="Play">\316\251</Text></Language>\n' > "$work/content/Localization/Greek.xml"
list() {
  printf '{"type": "FontFallbacks", "fields": {"faces": [{"file": "%s", "source": "%s"}]}}\n' "$1" "$face" \
    > "$work/content/Fonts/Fallbacks.json"
}
cut() {
  cmake -DCONTENT="$work/content" -DWORK="$work/cut" -DHB_SUBSET="$subset" -P "$src/cmake/SubsetFonts.cmake"
}

list Fonts/Script/Cut.ttf
cut >/dev/null
out="$work/content/Fonts/Script/Cut.ttf"
[ -f "$out" ] || { echo "FAIL: the entry's file $out was not written"; exit 1; }
[ "$(stat -c %s "$out")" -lt "$(stat -c %s "$face")" ] || { echo "FAIL: $out is not cut"; exit 1; }
# U+03A9 is in a text, U+0416 in none: the cut keeps the one and drops the other.
shaped=$(hb-shape --no-glyph-names --no-positions --no-clusters "$out" "$(printf '\316\251\320\226')")
case "$shaped" in
  \[0\|*) echo "FAIL: the cut lacks a character of the texts: $shaped"; exit 1 ;;
  *\|0\]) ;;
  *) echo "FAIL: the cut keeps a character no text has: $shaped"; exit 1 ;;
esac

list ../Outside.ttf
if msg=$(cut 2>&1); then
  echo "FAIL: an entry outside the content folder was cut"
  exit 1
fi
msg=$(printf '%s' "$msg" | tr -s ' \n' '  ')  # CMake wraps its messages
case "$msg" in
  *"Fonts/Fallbacks.json: /fields/faces/0/file: \"../Outside.ttf\" must name a file inside the content folder"*) ;;
  *) echo "FAIL: the cut said: $msg"; exit 1 ;;
esac
[ ! -e "$work/Outside.ttf" ] || { echo "FAIL: a file was written outside the content folder"; exit 1; }
echo ok
