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
# The options are offered after one hyphen, or two when the word starts with
# "--"; a file after -check and -changelog, a revision or range after
# -check-range, as fish's git completion offers them to `git log`, the usual
# identifiers after -pre, the version tags that HEAD reaches after -notes
# and, after -package, the names of the packages that the tags show: each
# tag NAME@VERSION (create-vite@9.1.2, @org/ui@1.0.0) gives NAME. The tool
# has no mode that lists the workspace's packages, and reading every
# package file under its globs is too much for each Tab, so a package never
# released, or with another tag-prefix ("v"), is not offered. The first
# argument that is not an option, "-" or "--" ends the options: from there on
# the words are for `git commit`, and they are completed as fish completes
# `git commit`.

# Prints what completes the word under the cursor, each option with the
# description of the tool's usage listing (git cmt -h).
function __git_cmt_complete
    set -l args (commandline -opc)
    set -e args[1] # git-cmt
    set -l cur (commandline -ct)
    set -l value
    set -l i 1
    while test $i -le (count $args)
        set -l arg $args[$i]
        if test -n "$value"
            set value
        else
            switch $arg
                case - --
                    __git_cmt_as commit $args[(math $i + 1)..-1] -- $cur
                    return
                case -check --check -check-range --check-range -changelog --changelog \
                    -pre --pre -notes --notes -package --package
                    set value (string replace -r '^--?' '' -- $arg)
                case '-*'
                case '*'
                    __git_cmt_as commit $args[$i..-1] -- $cur
                    return
            end
        end
        set i (math $i + 1)
    end
    switch "$value"
        case check changelog
            __fish_complete_path $cur
            return
        case check-range
            __git_cmt_as log -- $cur
            return
        case pre
            printf '%s\n' alpha beta next rc
            return
        case notes
            git tag --merged HEAD 2>/dev/null
            return
        case package
            git tag --list '*@*' 2>/dev/null | string replace -rf '^(.*)@[0-9][^@]*$' '$1' | sort -u
            return
    end
    set -l hyphens
    switch $cur
        case '--*'
            set hyphens --
        case '-*'
            set hyphens -
        case '*'
            __git_cmt_as commit -- $cur
            return
    end
    printf '%s\t%s\n' {$hyphens}amend 覆盖上次提交信息 {$hyphens}S 对commit进行签名 \
        {$hyphens}author 关于本软件开发者 \
        {$hyphens}check '检查 文件 中的提交信息是否符合约定' \
        {$hyphens}check-range '检查 范围 内每个提交的提交信息是否符合约定' \
        {$hyphens}init '在仓库顶层写出 .git-cmt.toml，写明当前的约定供团队修改' \
        {$hyphens}retry 用上次未能提交的提交信息重新提交 \
        {$hyphens}changelog '把按约定生成的更新日志写入 文件（- 为标准输出）' \
        {$hyphens}next-version 打印按约定算出的下一个版本号 \
        {$hyphens}bump '发布新版本：更新 CHANGELOG.md，提交并打上版本标签' \
        {$hyphens}pre '发布预发布版本，版本号后加上 标识 和序号，如 v1.4.0-rc.1' \
        {$hyphens}notes '把 版本 这一版的更新说明写到标准输出，供发布页使用' \
        {$hyphens}package '让发布模式只看工作区中的 包：它的提交、标签和更新日志'
end

# __git_cmt_as COMMAND ARG... -- WORD: prints what fish offers for WORD after
# "git COMMAND ARG...".
function __git_cmt_as
    set -l split (contains -i -- -- $argv)
    set -l words $argv[1..(math $split - 1)]
    set -l cur $argv[(math $split + 1)]
    complete -C (string join ' ' -- git (string escape -- $words) (string escape -- $cur))
end

complete -c git-cmt -f -a '(__git_cmt_complete)'
