#!/usr/bin/env bash
# Prints one field of every row of the language table, one a line, in the
# table's order, leaving out empty ("-") fields:
#   tools/language-table.sh code|name|native|letters|folds|faces|list|package|cubes|hunspell|hunspell-dic|licence
# The table is data/languages.tsv (its top says what each field is), or the
# file $ZANDLE_LANGUAGE_TABLE names.
set -euo pipefail
table="${ZANDLE_LANGUAGE_TABLE:-$(dirname "$0")/../data/languages.tsv}"
fields=(code name native letters folds faces list package cubes hunspell hunspell-dic licence)
column=0
for i in "${!fields[@]}"; do
  if [ "${fields[$i]}" = "${1:-}" ]; then column=$((i + 1)); fi
done
if [ "$#" -ne 1 ] || [ "$column" -eq 0 ]; then
  echo "usage: $0 ${fields[*]}" | sed 's/ /|/3g' >&2
  exit 2
fi
[ -r "$table" ] || { echo "$0: cannot read the language table $table" >&2; exit 1; }
# Fields are separated by one or more tabs; '#' starts a comment line.
awk -F '\t+' -v column="$column" -v count="${#fields[@]}" -v table="$table" '
  /^[ \t]*(#|$)/ { next }
  NF != count { printf "%s:%d: %d fields, not %d\n", table, NR, NF, count > "/dev/stderr"; bad = 1; exit 1 }
  $column != "-" { print $column }
  END { exit bad }
' "$table"
