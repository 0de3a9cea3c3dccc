# Shared by the toolchain files: a cross build with Debian's cross compiler
# for RQCFG_TRIPLET, against the development packages of the target's
# Debian architecture (RQCFG_DEBIAN_ARCH) installed beside the host's
# (dpkg --add-architecture, then libncurses-dev:ARCH and libgtest-dev:ARCH),
# whose headers and libraries are in /usr/include/TRIPLET and
# /usr/lib/TRIPLET. The tests run under qemu-user (RQCFG_QEMU, from
# qemu-user-static), which finds the target's dynamic loader and libraries
# in those same directories: no other root is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${RQCFG_TRIPLET}-g++)
set(CMAKE_C_COMPILER ${RQCFG_TRIPLET}-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE ${RQCFG_TRIPLET})

# Libraries, headers and CMake packages of the target only; programs (the
# emulator, dpkg-buildflags, gzip) are the host's. RQCFG_TARGET_ROOT, where
# given, holds target packages unpacked (dpkg-deb -x) that are not
# installed; it is searched first.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RQCFG_TARGET_ROOT)
set(CMAKE_FIND_ROOT_PATH ${RQCFG_TARGET_ROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files, not the host's.
if(RQCFG_TARGET_ROOT)
  set(ENV{PKG_CONFIG_LIBDIR} "${RQCFG_TARGET_ROOT}/usr/lib/${RQCFG_TRIPLET}/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${RQCFG_TARGET_ROOT}")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${RQCFG_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")

# Whatever runs a target's program at build or test time: the tests'
# discovery, add_test(COMMAND target), and the script tests (RQCFG_EMULATOR).
find_program(RQCFG_QEMU_PROGRAM ${RQCFG_QEMU} PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(NOT RQCFG_QEMU_PROGRAM)
  message(FATAL_ERROR "${RQCFG_QEMU} not found: install qemu-user-static")
endif()
# RQCFG_EMULATOR_ENV: NAME=VALUE settings the target's programs are run
# with (and the emulator, which hands them on).
if(RQCFG_EMULATOR_ENV)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ${RQCFG_EMULATOR_ENV} ${RQCFG_QEMU_PROGRAM})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RQCFG_QEMU_PROGRAM})
endif()
