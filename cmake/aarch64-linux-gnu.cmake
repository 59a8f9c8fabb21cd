# SPDX-License-Identifier: MIT
# Cross-compiles git-cmt for linux-arm64 on an amd64 Debian machine, with
# Debian's cross compiler (crossbuild-essential-arm64) and the arm64 builds
# of the line editor's libraries installed beside the machine's own
# (multiarch: libedit-dev:arm64, libbsd-dev:arm64, libncurses-dev:arm64);
# tools/install-deps cross installs them. The release-arm64 preset uses it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs are the build machine's; libraries and headers the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the arm64 libraries' .pc files, not the machine's.
set(ENV{PKG_CONFIG_LIBDIR}
  "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Runs an arm64 program here when a step needs to (Debian's qemu-user-static).
find_program(GITCMT_QEMU_AARCH64 qemu-aarch64-static)
if(GITCMT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GITCMT_QEMU_AARCH64})
endif()
