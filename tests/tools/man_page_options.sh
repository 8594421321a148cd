#!/bin/sh
# Every option that PROGRAM --help names is in its man page PAGE.
program="$1"
page="$2"
text=$(sed 's/\\-/-/g' "$page")
status=0
for option in $("$program" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
  if ! printf '%s\n' "$text" | grep -q -e "$option\\b"; then
    echo "$page does not name $option" >&2
    status=1
  fi
done
exit $status
