#!/bin/sh
# Writes two content folders with one large scene each, for timing loads and dumps:
#   DIR/deep  a chain of DEPTH objects, each the only child of the one before
#   DIR/flat  COUNT root objects side by side
# usage: bench/big_scenes.sh DIR [DEPTH] [COUNT]
set -eu
DIR=$1
DEPTH=${2:-5000}
COUNT=${3:-100000}
for kind in deep flat; do
  mkdir -p "$DIR/$kind/Scenes" "$DIR/$kind/Resources"
  printf '{ "productName": "SatchelBench", "scenes": ["Main"], "developmentBuild": true }\n' >"$DIR/$kind/Project.json"
  printf '{ "type": "Storage", "fields": { "_assets": [] } }\n' >"$DIR/$kind/Resources/SatchelStorage.json"
done
awk -v n="$DEPTH" 'BEGIN {
  printf "{ \"objects\": [\n"
  for (i = 0; i < n; i++) {
    printf "{ \"name\": \"d%d\", \"transform\": { \"position\": [0, 1, 0] }", i
    if (i < n - 1) printf ", \"children\": [\n"
  }
  for (i = 0; i < n; i++) printf (i == 0 ? " }" : "] }")
  printf "\n] }\n"
}' >"$DIR/deep/Scenes/Main.json"
awk -v n="$COUNT" 'BEGIN {
  printf "{ \"objects\": [\n"
  for (i = 0; i < n; i++)
    printf "{ \"name\": \"o%d\", \"transform\": { \"position\": [%d, 0, 0] } }%s\n", i, i % 100, (i < n - 1 ? "," : "")
  printf "] }\n"
}' >"$DIR/flat/Scenes/Main.json"
