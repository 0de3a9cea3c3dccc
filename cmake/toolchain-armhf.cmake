# Cross build for Debian's armhf: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# (scripts/cross-test armhf builds and tests it under emulation).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(RQCFG_TRIPLET arm-linux-gnueabihf)
set(RQCFG_DEBIAN_ARCH armhf)
set(RQCFG_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
