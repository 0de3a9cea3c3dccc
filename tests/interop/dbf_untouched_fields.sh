# A record written by other tools, changed in one field by the table layer:
# every other field keeps its bytes (a date of the last century, an integer
# beyond 32 bits, more digits than a 6-byte real holds, a blank memo, a "Y"),
# and python3-dbfread reads the values the other tools wrote.
set -euo pipefail
# A folder of this run's own, so that runs side by side never share one.
mkdir -p "$TEST_TMP"
work=$(mktemp -d "$TEST_TMP/dbf_untouched_fields.XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"
tool="$TOOLS_DIR/dbftool"

# Made byte by byte, as a writer with every field type would.
/usr/bin/python3 - <<'PY'
import struct
fields = [(b'NAME', b'C', 6, 0), (b'BORN', b'D', 8, 0), (b'BIG', b'N', 12, 0),
          (b'WIDE', b'N', 19, 4), (b'NOTE', b'M', 10, 0), (b'OK', b'L', 1, 0)]
reclen = 1 + sum(f[2] for f in fields)
hlen = 32 * (len(fields) + 1) + 1
head = struct.pack('<BBBBIHH20x', 0x83, 95, 7, 26, 1, hlen, reclen)
desc = b''.join(struct.pack('<11sc4xBB14x', n, t, w, d) for n, t, w, d in fields)
record = b' alpha 19951224 9876543210912345678901234.5678          Y'
assert len(record) == reclen
open('t.dbf', 'wb').write(head + desc + b'\r' + record + b'\x1a')
PY
cp t.dbf before.dbf

"$tool" set t.dbf 1 NAME beta
# Bytes 1-3 hold the date of the update; only the changed field differs.
cmp <(tail -c +5 before.dbf | sed 's/ alpha / beta  /') <(tail -c +5 t.dbf)

diff -u - <(/usr/bin/python3 - <<'PY'
import dbfread
for record in dbfread.DBF('t.dbf', encoding='cp437', ignore_missing_memofile=True):
    print(list(record.values()))
PY
) <<'EXPECTED'
['beta', datetime.date(1995, 12, 24), 98765432109, 12345678901234.568, None, True]
EXPECTED

# shapelib's own numbers: a record it wrote keeps them when another field
# changes.
dbfcreate s.dbf -s NAME 6 -n BIG 12 0 -n WIDE 19 4
dbfadd s.dbf alpha 98765432109 12345678901234.5678
cp s.dbf s-before.dbf
"$tool" set s.dbf 1 NAME beta
cmp <(tail -c +5 s-before.dbf | sed 's/alpha /beta  /') <(tail -c +5 s.dbf)
diff -u <(dbfdump -r s-before.dbf | sed 's/alpha /beta  /') <(dbfdump -r s.dbf)
