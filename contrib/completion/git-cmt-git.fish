# SPDX-License-Identifier: MIT
# fish: completes "git cmt" as "git-cmt", and offers "cmt" as a git command.
#
# Installed as share/fish/vendor_conf.d/git-cmt.fish, fish runs it when it
# starts. fish 3.6's git completion (Debian 12's) neither lists git-NAME
# programs as commands nor hands the arguments of "git NAME" to the
# completion of "git-NAME"; this does both for git-cmt, whose own completion
# (git-cmt.fish) then finds the options. Where fish's git completion does it
# too, fish shows each word once.

# Prints git's arguments from its command on, escaped, when the words before
# the cursor name a command after git's own options; fails otherwise.
function __git_cmt_git_words
    set -l words (commandline -opc)
    set -e words[1] # git
    while set -q words[1]
        switch $words[1]
            case -C -c --git-dir --work-tree --namespace --super-prefix --config-env
                set -e words[1..2] # an option and its value
            case '-*'
                set -e words[1]
            case '*'
                string escape -- $words
                return 0
        end
    end
    return 1
end

# Succeeds when the command being completed is "git cmt".
function __git_cmt_git_is_cmt
    set -l words (__git_cmt_git_words)
    and test "$words[1]" = cmt
end

# Prints what the completion of "git-cmt" offers for the same arguments.
function __git_cmt_from_git
    set -l words (__git_cmt_git_words)
    set -e words[1] # cmt
    complete -C (string join ' ' -- git-cmt $words (commandline -ct))
end

complete -c git -f -n 'not __git_cmt_git_words >/dev/null' -a cmt \
    -d 'write a conventional commit message through a short dialogue'
complete -c git -f -n __git_cmt_git_is_cmt -a '(__git_cmt_from_git)'
