# SPDX-License-Identifier: MIT
# Run by CPack on the staged files of each package before it packs them.
#
# Every generator: compresses every manual page (man/man1/ and the
# translations' man/LANGUAGE/man1/) with gzip -9n, as Debian
# does (-n keeps the file's name and time out, so that the package is the
# same from one build to the next); man reads them so on any distribution.
#
# The Debian package: in usr/share/doc/git-cmt, the machine-readable
# copyright file replaces LICENSE (whose text it holds), and the changelog is
# added, gzipped the same way.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

file(GLOB_RECURSE pages "${staged}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/([^/]+/)?man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE licenses "${staged}/*/share/doc/git-cmt/LICENSE")
  list(LENGTH licenses count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "staged LICENSE files: '${licenses}', expected one")
  endif()
  get_filename_component(docdir "${licenses}" DIRECTORY)
  file(REMOVE "${licenses}")
  file(COPY_FILE "${CPACK_GIT_CMT_DEBIAN_COPYRIGHT}" "${docdir}/copyright")
  file(COPY_FILE "${CPACK_GIT_CMT_DEBIAN_CHANGELOG}" "${docdir}/changelog")
  execute_process(COMMAND gzip -9nf "${docdir}/changelog"
    COMMAND_ERROR_IS_FATAL ANY)
endif()
