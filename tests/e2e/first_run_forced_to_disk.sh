# A first run traced by strace, scripted (--set on an empty facility) and
# on the screen: each file it makes is forced to disk under its staging
# name, renamed to its name, and then the directory that gained the name is
# forced to disk; each new directory's entry in the facility directory is
# forced before anything is made in it; the help file's copy is on disk,
# HELP with it, before the loose file is removed, and the facility
# directory is forced after the removal. The --set then forces the settings
# table it wrote. Nothing else is renamed, removed or forced.
source "$TEST_SRC/e2e/tmux_helpers.bash"
: "${RQCFG_BIN:?}"
command -v strace >/dev/null || fail "strace is needed (Debian's strace package)"
# A sanitized build's leak check cannot run under a tracer; the other
# checks stay on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

traced=fsync,fdatasync,rename,renameat,renameat2,mkdir,mkdirat,unlink,unlinkat
# trace_command FILE: the strace command line that writes its trace to FILE.
trace_command() {
  echo "strace -f -qq -e signal=none -e trace=$traced -y -o $1"
}

# The calls of a trace, one a line, with the facility directory's path as D:
# "fsync PATH", "rename FROM TO", "mkdir PATH", "unlink PATH", each with its
# result.
calls_of() {
  local dir=$1 trace=$2
  python3 - "$dir" "$trace" <<'EOF'
import re, sys
directory, trace = sys.argv[1], sys.argv[2]
pattern = re.compile(r'^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+)')
for line in open(trace, encoding='utf-8', errors='replace'):
    m = pattern.match(line.strip())
    if not m:
        continue
    call, args, result = m.groups()
    paths = re.findall(r'"([^"]*)"|<([^>]*)>', args)
    names = [(a or b).replace(directory, 'D') for a, b in paths]
    call = re.sub(r'^(rename|mkdir|unlink)at2?$', r'\1', call).replace('fdatasync', 'fsync')
    print(call, *names, result)
EOF
}

# expect_calls WHAT DIR TRACE EXPECTED: the trace's calls are EXPECTED.
expect_calls() {
  local what=$1 dir=$2 trace=$3 expected=$4 got
  got=$(calls_of "$dir" "$trace")
  [[ $got == "$expected" ]] ||
    fail "$what: the calls traced differ from what is expected:$(diff <(echo "$expected") <(echo "$got"))"
}

# What every first run does with a loose help file.
first_run_calls='mkdir D/HELP 0
fsync D 0
fsync D/HELP/RQC.$$$ 0
rename D/HELP/RQC.$$$ D/HELP/RQC.HLP 0
fsync D/HELP 0
unlink D/RQC.HLP 0
fsync D 0
mkdir D/CTL 0
fsync D 0
fsync D/CTL/_VER.$$$ 0
rename D/CTL/_VER.$$$ D/CTL/_VER.DBF 0
fsync D/CTL 0
fsync D/CTL/_GSET.$$$ 0
rename D/CTL/_GSET.$$$ D/CTL/_GSET.DBF 0
fsync D/CTL 0'

# Scripted.
dir="$WORK/scripted"
mkdir -p "$dir"
dir=$(realpath "$dir")
echo "help" >"$dir/RQC.HLP"
(cd "$dir" && env -u TERM $(trace_command "$WORK/scripted.trace") "$RQCFG_BIN" --set OFFLINEDRV=d \
  </dev/null >"$WORK/out" 2>"$WORK/err") || fail "--set: status $?, $(cat "$WORK/err")"
expect_calls "--set" "$dir" "$WORK/scripted.trace" "$first_run_calls
fsync D/CTL/_GSET.DBF 0"
[[ -f $dir/HELP/RQC.HLP && ! -e $dir/RQC.HLP ]] || fail "--set: the help file was not moved"

# On the screen: the form left with NO writes nothing more.
dir="$WORK/screen"
mkdir -p "$dir"
dir=$(realpath "$dir")
echo "help" >"$dir/RQC.HLP"
run_in_pane tmux-256color "$dir" "$(trace_command "$WORK/screen.trace") $RQCFG_BIN"
wait_for_text " Configuration "
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_calls "the screen's first run" "$dir" "$WORK/screen.trace" "$first_run_calls"

# A later start makes nothing: nothing is forced, renamed or removed.
run_in_pane tmux-256color "$dir" "$(trace_command "$WORK/later.trace") $RQCFG_BIN"
wait_for_text " Configuration "
T send-keys Escape
wait_for_text "Save new information?"
T send-keys n
wait_for_text "[exit 0]"
expect_calls "a later start" "$dir" "$WORK/later.trace" ""
echo "first_run_forced_to_disk: ok"
