# A file that is there but cannot be looked up is no missing file: with no
# descriptor left (prlimit --nofile) and with a directory that may be read
# but not searched, --choose, --show and --areas end with status 3 and the
# error's code and the file, never with status 1 and "missing" or "no
# KORADMIN.EXE"; with the limit lifted and the mode given back, they work.
# (The refusals as an unprivileged user: root looks everywhere.)
set -euo pipefail
: "${TEST_TMP:?}" "${RQCFG_BIN:?}"
# Somewhere the unprivileged user can reach, with a copy of the program it
# may run: the build tree may lie under a directory only root can enter.
WORK=$(mktemp -d /tmp/rqcfg-lookup-failures-XXXXXX)
chmod 0755 "$WORK"
install -m 0755 "$RQCFG_BIN" "$WORK/rqcfg"
RQCFG_BIN="$WORK/rqcfg"
facility="$WORK/facility"
product="$facility/bbs"
mkdir -p "$product/ctl" "$product/areas"
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }

: >"$product/koradmin.exe"
(
  cd "$product"
  dbfcreate ctl/_anames.dbf -s AREANAME 8 -n AREANUM 5 0 -s AREADESC 252
  dbfadd ctl/_anames.dbf UTILS 1 "Utilities"
  dbfcreate areas/utils.dbf -n DIRNUM 5 0 -n FILES 6 0 -s DISKNAME 12 -s DIRPATH 45 \
    -s DIRDESC 45 -s FILENAME 12
  dbfadd areas/utils.dbf 1 10 DATA1 'D:\UTIL\DISK\' "Disk utilities" DISKUTIL.LST
) >/dev/null

as_user=()
if [[ $(id -u) == 0 ]]; then
  chown -R 65534:65534 "$WORK"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# script ARG...: rqcfg without a terminal in the facility, as that user,
# with no descriptor beyond the standard three (the limit counts them all);
# sets status and err.
script() {
  set +e
  (
    cd "$facility" || exit 99
    exec </dev/null >"$WORK/out" 2>"$WORK/err"
    for fd in $(ls /proc/$BASHPID/fd); do
      ((fd > 2)) && eval "exec $fd>&-"
    done
    exec env -u TERM "${as_user[@]}" "$@"
  )
  status=$?
  set -e
  err=$(cat "$WORK/err")
}
# expect_failure CODE FILE ARG...: status 3, the code and the file named.
expect_failure() {
  local code=$1 file=$2
  shift 2
  script "$@"
  [[ $status == 3 && $err == "rqcfg: error $code ("*"): Failure to look up $file [FileExists]" ]] ||
    fail "$*: status $status, standard error: $err"
}

script "$RQCFG_BIN" --set PROGPATH=bbs
[[ $status == 0 ]] || fail "--set: status $status, $err"
[[ -f $facility/CTL/_GSET.DBF ]] || fail "no settings table made"

# No descriptor left beside the lock's for the look-up of the settings table
# (before, --choose took the settings for missing and then found no product).
# (A sanitizer build's leak check needs descriptors of its own at the end:
# it is off for this run.)
expect_failure 4 "$facility/CTL/_GSET.DBF" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  prlimit --nofile=4 "$RQCFG_BIN" --choose UTILS 1

# Directories whose entries can be listed but not looked at.
chmod 0644 "$product"
expect_failure 5 "$product/koradmin.exe" "$RQCFG_BIN" --areas
expect_failure 5 "$product/koradmin.exe" "$RQCFG_BIN" --choose UTILS 1
chmod 0755 "$product"
chmod 0644 "$facility/CTL"
expect_failure 5 "$facility/CTL/_GSET.DBF" "$RQCFG_BIN" --show
expect_failure 5 "$facility/CTL/_GSET.DBF" "$RQCFG_BIN" --areas
chmod 0755 "$facility/CTL"

# All given back: the same commands work.
script "$RQCFG_BIN" --choose UTILS 1
[[ $status == 0 && -z $err ]] || fail "--choose afterwards: status $status, $err"
script "$RQCFG_BIN" --show REQDNAME
[[ $status == 0 && $(cat "$WORK/out") == DATA1 ]] || fail "--show afterwards: status $status, $err"
echo "lookup_failures: ok"
