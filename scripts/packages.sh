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
# manual page in the packaging test; the terminal emulators, the virtual X
# display and xdotool run the emulator sessions).
TEST_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libncurses-dev
               libgtest-dev libbenchmark-dev tmux python3 shapelib python3-dbfread man-db
               xvfb xterm rxvt-unicode pterm xdotool)
# What scripts/bench needs: the build, Google Benchmark, and for the
# whole-program figures the peer measured against (dialog) and GNU time.
BENCH_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libbenchmark-dev python3 dialog time)
