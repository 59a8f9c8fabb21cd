# SPDX-License-Identifier: MIT
# Installs the manual pages (English, and Chinese for zh_CN sessions), the bash, zsh and fish completions and the
# documents beside the program (whose rule is in cli/CMakeLists.txt), in the
# places GNUInstallDirs gives under the prefix, and tells CPack how to pack
# them:
#
#   cmake --workflow --preset package   # build/deb/git-cmt_<version>_<arch>.deb
#   cmake --workflow --preset tarball   # build/release/git-cmt-<version>-linux-<cpu>.tar.gz
#
# The Debian package comes from a dynamically linked build (the deb preset),
# so that it depends on the shared libraries it uses and gets their security
# updates; the tarball, for other Linux distributions, from the static one.

include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/doc/git-cmt.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# man-db looks for a page of the session's language in man/<language>/.
install(FILES ${PROJECT_SOURCE_DIR}/doc/git-cmt.zh_CN.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 RENAME git-cmt.1)
# bash-completion's loader looks for a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-cmt.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME git-cmt)
# zsh: a directory on Debian's fpath; compinit binds the file by its name.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/_git-cmt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
# fish: the completion, loaded when git-cmt is first completed, and the
# snippet, run when fish starts, that hands "git cmt" on to it.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-cmt.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-cmt-git.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_conf.d
  RENAME git-cmt.fish)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/README.zh-CN.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A static git-cmt holds parts of the C and C++ runtimes (and of the line
# editor), and toml++ and RapidJSON compiled in from their headers; their
# licences go beside it, as share/doc/git-cmt/THIRD-PARTY-NOTICES, made at
# install time from the linker's map and those headers (see
# StaticNotices.cmake).
if(GIT_CMT_STATIC)
  set(gitcmt_link_map ${PROJECT_BINARY_DIR}/git-cmt.map)
  target_link_options(git-cmt PRIVATE "LINKER:-Map=${gitcmt_link_map}")
  set(gitcmt_notices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DMAP=${gitcmt_link_map}\"
      \"-DOUT=${gitcmt_notices}\" \"-DWEBSITE=${GIT_CMT_WEBSITE}\"
      \"-DHEADERS=${TOMLPLUSPLUS_INCLUDE_DIR}/toml++/toml.h;${RAPIDJSON_INCLUDE_DIR}/rapidjson/reader.h\"
      -P \"${CMAKE_CURRENT_LIST_DIR}/StaticNotices.cmake\"
      COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"${gitcmt_notices}\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")")
endif()

set(CPACK_PACKAGE_NAME git-cmt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The git-cmt Authors")
set(CPACK_PACKAGE_CONTACT "The git-cmt Authors <${GIT_CMT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "conventional commit messages through a short dialogue")
set(CPACK_PACKAGE_DESCRIPTION [[git-cmt, run as git cmt, asks in Chinese for the type, the scope and a
short description of a commit and, optionally, a full description, a note
on a breaking change and the issues it closes. It lays the answers out as a
conventional commit message, type(scope): subject with the optional parts
below, and commits it with git commit -F.]])
set(CPACK_STRIP_FILES ON)
# A static build makes the tarball, a dynamic one the Debian package;
# cpack -G picks either by hand.
if(GIT_CMT_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
endif()

# The tarball: git-cmt-<version>-linux-x86_64/ holding bin/, share/ as under
# an install prefix.
# (include(CPack) leaves CPACK_PACKAGE_FILE_NAME changed; the tests take the
# name from gitcmt_tarball_name.)
string(TOLOWER "${CMAKE_SYSTEM_NAME}" gitcmt_system)
set(gitcmt_tarball_name
  "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${gitcmt_system}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_FILE_NAME ${gitcmt_tarball_name})

# The Debian package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # git-cmt_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GIT_CMT_WEBSITE}")
# The tool runs git; bash-completion only lets the completion load by itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
# dpkg-shlibdeps (dpkg-dev) adds libc6 and whichever other shared libraries
# the program uses, with the versions it needs. A static git-cmt uses none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian wants, in usr/share/doc/git-cmt, a machine-readable copyright file
# (made here from LICENSE) and the changelog (contrib/debian/changelog, whose
# latest entry must be this version); CPackPreBuild.cmake puts both there in
# place of LICENSE.
set(gitcmt_changelog ${PROJECT_SOURCE_DIR}/contrib/debian/changelog)
file(STRINGS ${gitcmt_changelog} gitcmt_changelog_top LIMIT_COUNT 1)
if(NOT gitcmt_changelog_top MATCHES "^git-cmt \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "contrib/debian/changelog starts with "
    "'${gitcmt_changelog_top}', not with an entry for git-cmt "
    "(${PROJECT_VERSION}); add one")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE gitcmt_license)
set(GIT_CMT_DEB_COPYRIGHT "")
set(GIT_CMT_DEB_LICENSE "")
foreach(line IN LISTS gitcmt_license)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(GIT_CMT_DEB_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(GIT_CMT_DEB_COPYRIGHT)  # the permission and the disclaimer after it
    if(line STREQUAL "")
      if(GIT_CMT_DEB_LICENSE)
        string(APPEND GIT_CMT_DEB_LICENSE " .\n")
      endif()
    else()
      string(APPEND GIT_CMT_DEB_LICENSE " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT GIT_CMT_DEB_COPYRIGHT OR NOT GIT_CMT_DEB_LICENSE)
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) ...' line and text after it")
endif()
string(STRIP "${GIT_CMT_DEB_LICENSE}" GIT_CMT_DEB_LICENSE)
string(PREPEND GIT_CMT_DEB_LICENSE " ")
set(GIT_CMT_DEB_CONTACT "${CPACK_PACKAGE_CONTACT}")
configure_file(${PROJECT_SOURCE_DIR}/contrib/debian/copyright.in
  ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
set(CPACK_GIT_CMT_DEBIAN_COPYRIGHT ${PROJECT_BINARY_DIR}/debian/copyright)
set(CPACK_GIT_CMT_DEBIAN_CHANGELOG ${gitcmt_changelog})

# Run on the staged files of each package before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackPreBuild.cmake)

include(CPack)
