# Sourced by the scripts: ensure_packages P... installs the Debian packages
# that are missing (as root; anyone else is told the apt-get line to run).
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "missing packages; run: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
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
# What scripts/bench needs: the build, Google Benchmark, and for the
# whole-program figures the peer measured against (dialog) and GNU time.
BENCH_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libbenchmark-dev python3 dialog time)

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
