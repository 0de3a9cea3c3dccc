# Cross build for Debian's s390x (64-bit, big-endian):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake -DRQCFG_TARGET_ROOT=DIR
# (scripts/cross-test s390x builds and tests it under emulation). The
# target's development packages are not installed beside the host's: their
# C library cannot be had at the host's version. The compiler's own C and
# C++ libraries (libc6-dev-s390x-cross, libstdc++6-s390x-cross, in
# /usr/s390x-linux-gnu) are the target's; the terminfo library and
# GoogleTest come from the target's packages unpacked into RQCFG_TARGET_ROOT
# (scripts/cross-test makes it).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(RQCFG_TRIPLET s390x-linux-gnu)
set(RQCFG_DEBIAN_ARCH s390x)
set(RQCFG_QEMU qemu-s390x-static)
# The programs load the target's dynamic loader and C and C++ libraries from
# the cross compiler's directory, named in them (DT_RPATH, which holds for
# the libraries' own needs too), so that the emulator needs no prefix for
# them (a prefix would also stand for the root directory in every look-up
# of the program's own).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/s390x-linux-gnu/lib/ld64.so.1 -Wl,--disable-new-dtags -Wl,-rpath,/usr/s390x-linux-gnu/lib")
# The C library's locale files are in the byte order of the machine they
# were made for: the host's cannot serve a big-endian target, which would
# fall back to the "C" locale's ASCII. RQCFG_TARGET_ROOT/usr/lib/locale holds
# C.UTF-8 made for it (localedef --big-endian).
if(RQCFG_TARGET_ROOT)
  set(RQCFG_EMULATOR_ENV LOCPATH=${RQCFG_TARGET_ROOT}/usr/lib/locale)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
