# Sourced by the scripts: ensure_packages P... installs the Debian packages
# that are missing (as root; anyone else is told the apt-get line to run).
# A name may carry an architecture (libncurses-dev:arm64) that
# ensure_architectures has added.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || [[ -n ${PACKAGE_LISTS_STALE:-} ]] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    PACKAGE_LISTS_STALE=
    ((${#missing[@]})) || return 0
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; run: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
# ensure_architectures ARCH...: dpkg takes the packages of these Debian
# architectures too (multiarch, for the cross builds); the next
# ensure_packages updates the package lists when one was added.
ensure_architectures() {
  local a
  for a in "$@"; do
    [[ $a == "$(dpkg --print-architecture)" ]] && continue
    dpkg --print-foreign-architectures | grep -qx "$a" && continue
    if [ "$(id -u)" -ne 0 ]; then
      echo "architecture $a missing; run: sudo dpkg --add-architecture $a && sudo apt-get update" >&2
      exit 1
    fi
    dpkg --add-architecture "$a"
    PACKAGE_LISTS_STALE=1
  done
}

# Everything the build, the tests and the fuzzer need (man-db renders the
# manual page in the packaging test, dpkg-dev computes the Debian package's
# dependencies and lintian checks the package; the terminal emulators, the
# virtual X display and xdotool run the emulator sessions, kitty and
# alacritty on Mesa's software OpenGL, their pictures taken and compared
# with python3-pil in DejaVu Sans Mono; ncurses-term has the st-256color
# description the screen's tests load; strace shows what a first run forces
# to disk).
TEST_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libncurses-dev
               libgtest-dev libbenchmark-dev tmux python3 shapelib python3-dbfread man-db
               dpkg-dev lintian xvfb xterm rxvt-unicode pterm xdotool ncurses-term
               strace sakura kitty alacritty stterm libgl1 libgl1-mesa-dri libegl1 fonts-dejavu-core python3-pil)
# What scripts/cross-test ARCH needs, per architecture: Debian's cross
# compiler, the target's development packages installed beside the host's
# and its C++ runtime for the tests, and qemu-user to run them. s390x's C
# library is not to be had at the host's version (the security archive no
# longer carries s390x), so its packages cannot be installed beside the
# host's: its terminfo library and GoogleTest are downloaded and unpacked
# instead (CROSS_S390X_UNPACKED), and the cross compiler brings its C and
# C++ libraries.
CROSS_ARM64_PACKAGES=(g++-aarch64-linux-gnu libncurses-dev:arm64 libgtest-dev:arm64 libstdc++6:arm64 qemu-user-static)
CROSS_ARMHF_PACKAGES=(g++-arm-linux-gnueabihf libncurses-dev:armhf libgtest-dev:armhf libstdc++6:armhf qemu-user-static)
CROSS_S390X_PACKAGES=(g++-s390x-linux-gnu qemu-user-static)
CROSS_S390X_UNPACKED=(libtinfo6:s390x libncurses-dev:s390x libgtest-dev:s390x)
CROSS_ARCHITECTURES=(arm64 armhf s390x)
CROSS_PACKAGES=("${CROSS_ARM64_PACKAGES[@]}" "${CROSS_ARMHF_PACKAGES[@]}" "${CROSS_S390X_PACKAGES[@]}")
# What scripts/bench needs: the build, Google Benchmark, and for the
# whole-program figures the peer measured against (dialog) and GNU time.
BENCH_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libbenchmark-dev python3 dialog time openssh-server openssh-client)

# How many jobs a build runs at once: JOBS, else CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL, else one per core. The tests: JOBS, else
# CTest's own CTEST_PARALLEL_LEVEL, else as many as the build.
build_jobs() {
  local jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS or CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not \"$jobs\"" >&2
    exit 2
  fi
  echo "$jobs"
}
test_jobs() {
  local jobs=${JOBS:-${CTEST_PARALLEL_LEVEL:-}}
  [[ -n $jobs ]] || { build_jobs; return; }
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS or CTEST_PARALLEL_LEVEL must be a number of jobs, not \"$jobs\"" >&2
    exit 2
  fi
  echo "$jobs"
}
