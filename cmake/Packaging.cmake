# Installs the manual page and the bash completion beside the program (whose
# rule is in cli/CMakeLists.txt), in the places GNUInstallDirs gives under
# the prefix, and tells CPack how to make a Debian package of the three:
#
#   cmake --workflow --preset package   # build/release/git-cmt_<version>_<arch>.deb

include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/doc/git-cmt.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion's loader looks for a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-cmt.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME git-cmt)

set(CPACK_GENERATOR DEB)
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

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # git-cmt_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GIT_CMT_WEBSITE}")
# The tool runs git; bash-completion only lets the completion load by itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
if(NOT GIT_CMT_STATIC)
  # A static git-cmt carries the parts of the C and C++ runtimes that it uses
  # and needs no shared library, so only a dynamic one depends on libc6 and
  # the others; dpkg-shlibdeps (from dpkg-dev) finds which.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# Debian keeps manual pages compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/GzipManPages.cmake)

include(CPack)
