# Tables written by shapelib's dbfcreate and dbfadd open in the table layer
# and read correctly; a record appended by the layer is read back by
# shapelib and python3-dbfread.
set -euo pipefail
# A folder of this run's own, so that runs side by side never share one.
mkdir -p "$TEST_TMP"
work=$(mktemp -d "$TEST_TMP/dbf_written_by_debian_tools.XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"
tool="$TOOLS_DIR/dbftool"

dbfcreate s.dbf -s NAME 12 -n NUM 5 2 -n CNT 4 0
dbfadd s.dbf ALPHA 1.5 42
dbfadd s.dbf "" -3.25 -7
dbfadd s.dbf big 123.456 12345   # shapelib cuts the text: 123.4, 1234

# Upper-case name: found whatever the case on disk.
diff -u - <("$tool" dump S.DBF) <<'EXPECTED'
NAME C 12 0
NUM N 5 2
CNT N 4 0
count 3
 ALPHA|1.50|42
 |-3.25|-7
 big|123.40|1234
EXPECTED

"$tool" append s.dbf GAMMA 2.5 9
test "$(stat -c %s s.dbf)" = $((129 + 4 * 22 + 1))

diff -u - <(dbfdump -r s.dbf | sed 's/ *$//') <<'EXPECTED'
NAME           NUM  CNT
ALPHA        1.50  42
             -3.25 -7
big          123.4 1234
GAMMA        2.50  9
EXPECTED

diff -u - <(/usr/bin/python3 - <<'PY'
import dbfread
table = dbfread.DBF('s.dbf', encoding='cp437')
print(len(table))
for record in table:
    print(list(record.values()))
PY
) <<'EXPECTED'
4
['ALPHA', 1.5, 42]
['', -3.25, -7]
['big', 123.4, 1234]
['GAMMA', 2.5, 9]
EXPECTED
