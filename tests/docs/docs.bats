#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# The four documents a user reads, README.md, README.zh-CN.md, doc/git-cmt.1
# and doc/git-cmt.zh_CN.1, kept in step with the built tool ($GIT_CMT) and
# with each other: every option of its usage listing (git-cmt -h), and no
# other, is described among each document's options, each document's exit
# statuses name the same options under the same statuses, the two manual
# pages have the same sections, and the two READMEs start with the same two
# set-up commands.

load ../completion/helpers

setup() {
  SOURCE_DIR="$BATS_TEST_DIRNAME/../.."
  # Each document, with the headings of its options and of its exit
  # statuses, and its format.
  DOCUMENTS=(
    'README.md|^## Options$|^## Exit statuses$|md'
    'README.zh-CN.md|^## 选项$|^## 退出状态$|md'
    'doc/git-cmt.1|^[.]SH OPTIONS$|^[.]SH "?EXIT STATUS"?$|roff'
    'doc/git-cmt.zh_CN.1|^[.]SH 选项$|^[.]SH 退出状态$|roff'
  )
  # -h and -help, which the usage listing leaves out, print the listing.
  KNOWN=$(
    usage_options | cut -f 1
    printf '%s\n' -h -help
  )
}

# section FILE HEADING: the lines of the section of FILE under the heading
# that matches HEADING, up to the next heading of that level; a Markdown
# file's fenced code blocks are left out, and so are roff's "\-" escapes.
section() {
  awk -v heading="$2" '
    /^```/ { fenced = !fenced; next }
    fenced { next }
    /^## / || /^\.SH / { inside = ($0 ~ heading); next }
    inside' "$SOURCE_DIR/$1" | sed 's/\\-/-/g'
}

# described_options FILE HEADING FORMAT: the options that the options
# section describes, one a line, sorted: those in the first column of a
# Markdown table, or in the tag of a roff .TP paragraph.
described_options() {
  section "$1" "$2" | if [[ $3 == md ]]; then
    awk -F '|' '/^\|/ { print $2 }' | grep -oE '`-[A-Za-z][A-Za-z-]*' | cut -c 2-
  else
    awk 'tag { print } { tag = /^\.TP/ }' | grep -oE -- '-[A-Za-z][A-Za-z-]*'
  fi | sort -u
}

# status_options FILE HEADING FORMAT: "STATUS" for each exit status that the
# section lists (0, 1, 2, 128+N, and "git" for git's own) and "STATUS -NAME"
# for each known option that its text names, sorted.
status_options() {
  section "$1" "$2" | awk -v format="$3" -v known="$KNOWN" '
    BEGIN { split(known, list, "\n"); for (i in list) is_option[list[i]] = 1 }
    function status(text) {
      sub(/^\.[A-Z]+ /, "", text)
      gsub(/\\f[BIRP]|["` ]/, "", text)
      return text ~ /^[0-9]+(\+N)?$/ ? text : "git"
    }
    function options(key, text,   before, name) {
      print key
      while (match(text, /-[A-Za-z][A-Za-z-]*/)) {
        before = RSTART > 1 ? substr(text, RSTART - 1, 1) : ""
        name = substr(text, RSTART, RLENGTH)
        if (before !~ /[A-Za-z0-9-]/ && name in is_option) print key " " name
        text = substr(text, RSTART + RLENGTH)
      }
    }
    format == "md" && /^\| *[^ -]/ && !/^\| *(status|状态) *\|/ {
      split($0, cell, "|")
      options(status(cell[2]), substr($0, length(cell[2]) + 2))
    }
    format == "roff" && tag { key = status($0); options(key, ""); tag = 0; next }
    format == "roff" { tag = /^\.TP/; if (!tag && key != "") options(key, $0) }
  ' | sort -u
}

@test "every document describes each option of the usage listing, and no other, under the same exit statuses" {
  local document file options statuses format expected="" reference failed=0
  [[ $(wc -l <<<"$KNOWN") -gt 2 ]] || {
    echo "no option in the usage listing of '$GIT_CMT -h'" >&2
    return 1
  }
  for document in "${DOCUMENTS[@]}"; do
    IFS='|' read -r file options statuses format <<<"$document"
    run diff <(sort -u <<<"$KNOWN") <(described_options "$file" "$options" "$format")
    [[ $status -eq 0 ]] || {
      printf '%s: options (< only in the usage listing, > only in %s):\n%s\n' \
        "$file" "$file" "$output" >&2
      failed=1
    }
    run status_options "$file" "$statuses" "$format"
    [[ $status -eq 0 && ${#lines[@]} -gt 0 ]] || {
      echo "$file: no exit statuses under '$statuses'" >&2
      failed=1
      continue
    }
    if [[ -z $expected ]]; then
      expected=$output
      reference=$file
    else
      run diff <(echo "$expected") <(echo "$output")
      [[ $status -eq 0 ]] || {
        printf '%s: the options of each exit status (< %s, > %s):\n%s\n' \
          "$file" "$reference" "$file" "$output" >&2
        failed=1
      }
    fi
  done
  return "$failed"
}

@test "the Chinese manual page has the sections and subsections of the English one" {
  local level
  for level in SH SS; do
    [[ $(grep -c "^\.$level " "$SOURCE_DIR/doc/git-cmt.1") == \
      $(grep -c "^\.$level " "$SOURCE_DIR/doc/git-cmt.zh_CN.1") ]] || {
      echo "the two manual pages have different numbers of .$level headings" >&2
      return 1
    }
  done
}

@test "both READMEs start with the same two set-up commands" {
  # The first two fenced blocks of each, with their fences.
  first_blocks() {
    awk '/^```/ { if (open) { open = 0; print; next } if (++n > 2) exit; open = 1 }
      open || /^```/' "$SOURCE_DIR/$1"
  }
  run first_blocks README.md
  local english=$output
  [[ $(grep -c '^```sh$' <<<"$english") -eq 2 ]] || {
    echo "README.md does not start with two sh blocks:"$'\n'"$english" >&2
    return 1
  }
  run diff <(echo "$english") <(first_blocks README.zh-CN.md)
  [[ $status -eq 0 ]] || {
    echo "the set-up commands differ (< README.md, > README.zh-CN.md):"$'\n'"$output" >&2
    return 1
  }
}
