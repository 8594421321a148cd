#!/bin/sh
# PROGRAM --help, its man page PAGE and the section SECTION of README say
# the same about the command line:
#   help_in_docs.sh PROGRAM PAGE README SECTION
# - every option --help names is in the page and in the section, and neither
#   names an option --help does not;
# - the page's synopsis and the section's usage line are --help's usage;
# - every range "N to M" of --help is in the page and in the section;
# - the exit statuses are the same numbers in all three;
# - the page and the section say that lines end in CR LF.
program="$1"
page="$2"
readme="$3"
section="$4"
status=0
fail() { echo "$*" >&2; status=1; }

help=$("$program" --help)
# The page as plain text: roff's escaped hyphens and font changes undone.
man=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
# The README's section, up to the next section.
doc=$(awk -v head="## $section" 'index($0, head) == 1 { on = 1; print; next }
                                 on && /^## / { exit } on' "$readme")
[ -n "$doc" ] || { echo "$readme has no section \"## $section\"" >&2; exit 1; }

options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }
help_options=$(printf '%s\n' "$help" | options)
for option in $help_options; do
  printf '%s\n' "$man" | grep -q -e "$option\\b" || fail "$page does not name $option"
  printf '%s\n' "$doc" | grep -q -e "$option\\b" || fail "$readme ($section) does not name $option"
done
for option in $(printf '%s\n' "$man" | options) $(printf '%s\n' "$doc" | options); do
  printf '%s\n' "$help_options" | grep -qx -e "$option" || fail "--help does not name $option, which the docs name"
done

# --help names the program by the path it was started with.
usage="$(basename "$program") $(printf '%s\n' "$help" | sed -n 's/^Usage: [^ ]* //p' | head -n 1)"
synopsis=$(printf '%s\n' "$man" | awk '/^\.SH SYNOPSIS/ { on = 1; next } on && /^\.SH/ { exit }
  on { sub(/^\.[A-Z]+ /, ""); gsub(/ /, ""); printf "%s%s", sep, $0; sep = " " }')
[ "$synopsis" = "$usage" ] || fail "$page's synopsis \"$synopsis\" is not --help's usage \"$usage\""
printf '%s\n' "$doc" | grep -qxF "    $usage" || fail "$readme ($section) lacks the usage line \"    $usage\""

for range in $(printf '%s\n' "$help" | grep -o '[0-9][0-9]* to [0-9][0-9]*' | tr ' ' '_' | sort -u); do
  range=$(echo "$range" | tr '_' ' ')
  printf '%s\n' "$man" | tr '\n' ' ' | grep -qF "$range" || fail "$page does not give the range $range"
  printf '%s\n' "$doc" | tr '\n' ' ' | grep -qF "$range" || fail "$readme ($section) does not give the range $range"
done

# Exit statuses: the numbers of --help's "Exit status:" paragraph, of the
# page's EXIT STATUS section and of the section's "Exit status:" paragraph.
numbers() { grep -o '\b[0-9][0-9]*\b' | sort -un | tr '\n' ' '; }
help_exits=$(printf '%s\n' "$help" | awk '/^Exit status:/ { on = 1 } on && /^$/ { exit } on' | numbers)
man_exits=$(printf '%s\n' "$man" | awk '/^\.SH EXIT STATUS/ { on = 1; next } on && /^\.SH/ { exit }
                                         on && /^\.B/' | numbers)
doc_exits=$(printf '%s\n' "$doc" | awk '/^Exit status:/ { on = 1 } on && /^$/ { exit } on' | numbers)
[ -n "$help_exits" ] || fail "--help gives no exit status"
[ "$man_exits" = "$help_exits" ] || fail "$page's exit statuses ($man_exits) are not --help's ($help_exits)"
[ "$doc_exits" = "$help_exits" ] || fail "$readme's exit statuses ($doc_exits) are not --help's ($help_exits)"

printf '%s\n' "$man" | tr '\n' ' ' | grep -q 'CR LF' || fail "$page does not say that lines end in CR LF"
printf '%s\n' "$doc" | tr '\n' ' ' | grep -q 'CR LF' || fail "$readme ($section) does not say that lines end in CR LF"
exit $status
