# SPDX-License-Identifier: MIT
# fish completion for git-cmt, run as "git-cmt" or as "git cmt".
#
# Installed as share/fish/vendor_completions.d/git-cmt.fish, fish loads it
# the first time "git-cmt" is completed. "git cmt" is handed on to it by
# git-cmt-git.fish, installed as share/fish/vendor_conf.d/git-cmt.fish (fish
# 3.6's own git completion does not do that). fish looks in share/fish of
# each directory of XDG_DATA_DIRS, and of /usr; with another prefix, add
# PREFIX/share to XDG_DATA_DIRS, or copy both files to
# ~/.config/fish/completions/ and ~/.config/fish/conf.d/.
#
# Only options are offered: -amend, -S and -author, or their two-hyphen forms
# when the word starts with "--". The first argument that is not an option,
# "-" or "--" ends the options, and nothing is offered after it; nor are file
# names ever offered.

# Prints the options that complete the word under the cursor, each with the
# description of the tool's usage listing (git cmt -h), or nothing once the
# options have ended.
function __git_cmt_options
    set -l args (commandline -opc)
    set -e args[1] # git-cmt
    for arg in $args
        switch $arg
            case - --
                return
            case '-*'
            case '*'
                return
        end
    end
    set -l hyphens
    switch (commandline -ct)
        case '--*'
            set hyphens --
        case '-*'
            set hyphens -
        case '*'
            return
    end
    printf '%s\t%s\n' {$hyphens}amend 覆盖上次提交信息 {$hyphens}S 对commit进行签名 \
        {$hyphens}author 关于本软件开发者
end

complete -c git-cmt -f -a '(__git_cmt_options)'
