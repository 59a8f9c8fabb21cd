# SPDX-License-Identifier: MIT
# Shared by the bash, zsh and fish completion tests.

# The descriptions are Chinese: each shell reads and shows them in UTF-8
# (C.UTF-8, which every Debian has), whatever the machine's locale.
export LC_ALL=C.UTF-8
unset LANG LANGUAGE LC_CTYPE LC_MESSAGES

# usage_options: prints, one a line, "-NAME<TAB>DESCRIPTION" for each option
# of the usage listing of the built tool ($GIT_CMT -h), which puts either
# "  -NAME<TAB>DESCRIPTION" on one line or "  -NAME", with the name of its
# value after a space for a string option, and "    <TAB>DESCRIPTION" on
# two.
usage_options() {
  "$GIT_CMT" -h 2>&1 | awk '
    /^  -[^ \t]+\t/ { sub(/^  /, ""); print; next }
    /^  -[^ \t]+( [^ \t]+)?$/ { sub(/^  /, ""); sub(/ .*/, ""); name = $0; next }
    /^    \t/ && name != "" { sub(/^    \t/, ""); print name "\t" $0; name = "" }'
}

# check_table [ARGUMENT...]: each line of standard input is "LINE|EXPECTED";
# completes every LINE with `complete_line ARGUMENT... LINE`, which the test
# file defines, and reports all that differ, each named by the arguments and
# the line.
check_table() {
  local line expected got failed=0 name="${*:+$*: }"
  while IFS='|' read -r line expected; do
    got=$(complete_line "$@" "$line") || {
      echo "$name'$line': the completion failed" >&2
      failed=1
      continue
    }
    if [[ $got != "$expected" ]]; then
      echo "$name'$line': expected '$expected', got '$got'" >&2
      failed=1
    fi
  done
  return "$failed"
}
