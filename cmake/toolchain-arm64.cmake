# Cross build for Debian's arm64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
# (scripts/cross-test arm64 builds and tests it under emulation).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RQCFG_TRIPLET aarch64-linux-gnu)
set(RQCFG_DEBIAN_ARCH arm64)
set(RQCFG_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
