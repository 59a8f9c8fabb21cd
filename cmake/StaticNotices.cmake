# SPDX-License-Identifier: MIT
# cmake -DMAP=<link map> -DOUT=<file> -DWEBSITE=<url> [-DHEADERS=<files>]
#       -P StaticNotices.cmake
#
# Writes the notices of the libraries that a statically linked git-cmt
# holds parts of: the linker's map (-Map) lists each archive member it took,
# HEADERS (a list) the headers of libraries used without their archive
# (toml++, RapidJSON), dpkg tells which Debian package each file comes from, and that
# package's copyright file (Debian's record of its authors and licences) is
# copied in whole, once for the packages that share one, followed by the
# common licences (GPL, LGPL) that those name. Their licences (BSD ones, for
# instance) ask that a program shipped in binary form carry them.
cmake_minimum_required(VERSION 3.25)
foreach(var MAP OUT WEBSITE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StaticNotices.cmake: -D${var}=... is missing")
  endif()
endforeach()

# Lines such as "/usr/lib/x86_64-linux-gnu/libc.a(printf.o)", in the map's
# first section ("Archive member included to satisfy reference ...").
file(STRINGS "${MAP}" members REGEX "^/[^ (]+\\.a\\(")
set(archives "")
foreach(member IN LISTS members)
  string(REGEX REPLACE "\\(.*$" "" archive "${member}")
  file(REAL_PATH "${archive}" archive)
  list(APPEND archives "${archive}")
endforeach()
list(REMOVE_DUPLICATES archives)
list(SORT archives)
if(NOT archives)
  message(FATAL_ERROR "${MAP} names no archive: is the program linked statically?")
endif()
list(APPEND archives ${HEADERS})

find_program(DPKG_QUERY dpkg-query)
if(NOT DPKG_QUERY)
  message(FATAL_ERROR "dpkg-query is needed to find the packages of ${archives}")
endif()

# For each copyright file, the archives that it covers.
set(copyrights "")
foreach(archive IN LISTS archives)
  execute_process(COMMAND ${DPKG_QUERY} -S "${archive}"
    OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+)[^ ]*: ")
    message(FATAL_ERROR "no Debian package holds ${archive}")
  endif()
  set(package "${CMAKE_MATCH_1}")
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "${package}, which holds ${archive}, has no ${copyright}")
  endif()
  file(REAL_PATH "${copyright}" copyright)
  string(MD5 key "${copyright}")
  if(NOT key IN_LIST copyrights)
    list(APPEND copyrights "${key}")
    set(file_${key} "${copyright}")
    set(packages_${key} "")
    set(archives_${key} "")
  endif()
  list(APPEND packages_${key} "${package}")
  list(REMOVE_DUPLICATES packages_${key})
  get_filename_component(name "${archive}" NAME)
  if(archive IN_LIST HEADERS)  # as it is included: toml++/toml.h
    string(REGEX REPLACE "^.*/include/" "" name "${archive}")
  endif()
  list(APPEND archives_${key} "${name}")
endforeach()

set(text [[Notices of the libraries in git-cmt

bin/git-cmt is linked statically: besides git-cmt's own code, under the MIT
licence in LICENSE, it holds parts of the libraries below. Each comes with
its licence, given here as the copyright file of the Debian package that the
program was built with; the full texts of the common licences that those
name follow at the end. git-cmt's source, from which it can be built and
linked again with other versions of these libraries, is at
]])
string(APPEND text "${WEBSITE}.\n")
foreach(key IN LISTS copyrights)
  list(LENGTH packages_${key} count)
  list(JOIN packages_${key} ", " packages)
  if(count GREATER 1)
    set(packages "packages ${packages}")
  else()
    set(packages "package ${packages}")
  endif()
  list(JOIN archives_${key} ", " names)
  file(READ "${file_${key}}" copyright)
  if(NOT copyright MATCHES "\n$")
    string(APPEND copyright "\n")
  endif()
  string(APPEND text "\n"
    "==============================================================================\n"
    "${names}, of the Debian ${packages}\n"
    "==============================================================================\n\n"
    "${copyright}")
endforeach()
# Debian's copyright files name the full text of a common licence by its
# path on Debian; other systems may not have it, so each one named follows.
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]"
  licenses "${text}")
list(REMOVE_DUPLICATES licenses)
list(SORT licenses)
set(seen "")
foreach(license IN LISTS licenses)
  if(NOT EXISTS "${license}")
    message(FATAL_ERROR "the notices name ${license}, which is missing")
  endif()
  file(REAL_PATH "${license}" real)  # GPL is GPL-3, for instance
  if(real IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${real}")
  file(READ "${license}" license_text)
  string(APPEND text "\n"
    "==============================================================================\n"
    "${license}\n"
    "==============================================================================\n\n"
    "${license_text}")
endforeach()
file(WRITE "${OUT}" "${text}")
