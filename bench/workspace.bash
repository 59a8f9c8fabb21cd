# SPDX-License-Identifier: MIT
# Workspaces, sourced by bench/run after the team's convention: the
# commit-msg hook with check-scope in a pnpm workspace of 50 packages (the
# scope names a package, so the packages are listed and the staged paths
# read) against one git config run, and the hook in a repository without a
# workspace file against the same; then the first question on a
# pseudo-terminal in the workspace against the same in the repository
# without one.
# shellcheck shell=bash disable=SC2154  # $work, $tool ... are bench/run's

echo "Workspaces ..."
mkdir "$work/workspace-repo" "$work/plain-repo"
(
  export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
  cd "$work/workspace-repo"
  git init -q -b main .
  git config user.name Bench
  git config user.email bench@example.org
  printf 'packages:\n  - "packages/*"\n  - "!packages/old"\n' >pnpm-workspace.yaml
  printf '[workspace]\ncheck-scope = true\n' >.git-cmt.toml
  for i in $(seq 1 50); do
    mkdir -p "packages/p$i/src"
    printf '{\n  "name": "@org/p%d",\n  "version": "1.0.0"\n}\n' "$i" \
      >"packages/p$i/package.json"
    printf 'export const x = %d;\n' "$i" >"packages/p$i/src/index.ts"
  done
  git add -A
  git commit -q -m 'chore: packages'
  echo 'export const y = 1;' >>packages/p37/src/index.ts
  git add -A
  printf 'feat(p37): add y\n\nThe body.\n' >"$work/workspace-message"
  measure workspace_hook 7 100 10 -N \
    "'$tool' -check '$work/workspace-message'" "git config user.name"
  printf '%s\n' "${MEDIAN[@]}" >"$work/workspace-hook.medians"

  cd "$work/plain-repo"
  git init -q -b main .
  git config user.name Bench
  git config user.email bench@example.org
  measure plain_hook 7 100 10 -N \
    "'$tool' -check '$work/workspace-message'" "git config user.name"
  printf '%s\n' "${MEDIAN[@]}" >"$work/plain-hook.medians"

  # The packages are discovered beside the type question, which waits for
  # none of it.
  TERM=xterm-256color measure workspace_pty 10 100 10 -N \
    "env -C '$work/workspace-repo' '$pty_until' '(必填): ' '$tool'" \
    "env -C '$work/plain-repo' '$pty_until' '(必填): ' '$tool'"
  printf '%s\n' "${MEDIAN[@]}" >"$work/workspace-pty.medians"
)
mapfile -t MEDIAN <"$work/workspace-hook.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "hook with check-scope, 50 packages" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") git config user.name" "$r" "<= 2.5" "$(met "$r" 2.5)"
mapfile -t MEDIAN <"$work/plain-hook.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "hook without a workspace" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") git config user.name" "$r" "<= 1.0" "$(met "$r" 1.0)"
mapfile -t MEDIAN <"$work/workspace-pty.medians"
r=$(ratio "${MEDIAN[0]}" "${MEDIAN[1]}")
row "first question on a pty, 50 packages" "$(ms "${MEDIAN[0]}")" \
  "$(ms "${MEDIAN[1]}") without a workspace" "$r" "<= 1.1" "$(met "$r" 1.1)"
