# Tables made by the table layer, read back by shapelib's dbfdump and by
# python3-dbfread: the same fields and the same values.
set -euo pipefail
# A folder of this run's own, so that runs side by side never share one.
mkdir -p "$TEST_TMP"
work=$(mktemp -d "$TEST_TMP/dbf_read_by_debian_tools.XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"
tool="$TOOLS_DIR/dbftool"

"$tool" create t.dbf name:c:12 num:n:5:2 cnt:n:4 flag:l:1 day:d:8 note:m:10
"$tool" append t.dbf ALPHA 1.5 42 T 19951224 0
"$tool" append t.dbf "beta gamma" -1.25 -7 F 20260115 0
"$tool" append t.dbf "" 0 0 F "" 0
"$tool" append t.dbf $'\x82t\x8a' 99.99 1234 T 20000229 0   # CP437 letters
test "$(stat -c %s t.DBT)" = 513

diff -u - <(dbfdump -h -r t.dbf | sed 's/ *$//') <<EXPECTED
Field 0: Type=C/String, Title=\`NAME', Width=12, Decimals=0
Field 1: Type=N/Double, Title=\`NUM', Width=5, Decimals=2
Field 2: Type=N/Integer, Title=\`CNT', Width=4, Decimals=0
Field 3: Type=L/Integer, Title=\`FLAG', Width=1, Decimals=0
Field 4: Type=D/Integer, Title=\`DAY', Width=8, Decimals=0
Field 5: Type=M/String, Title=\`NOTE', Width=10, Decimals=0
NAME           NUM  CNT FLAG      DAY NOTE
ALPHA        1.50  42   T    19951224 0
beta gamma   -1.25 -7   F    20260115 0
             0.00  0    F             0
$(printf '\x82t\x8a')          99.99 1234 T    20000229 0
EXPECTED

# The header's code-page byte is 0, so the reader is told the code page.
diff -u - <(/usr/bin/python3 - <<'PY'
import dbfread
table = dbfread.DBF('t.dbf', encoding='cp437')
print([(f.name, f.type, f.length, f.decimal_count) for f in table.fields])
for record in table:
    print(list(record.values()))
PY
) <<'EXPECTED'
[('NAME', 'C', 12, 0), ('NUM', 'N', 5, 2), ('CNT', 'N', 4, 0), ('FLAG', 'L', 1, 0), ('DAY', 'D', 8, 0), ('NOTE', 'M', 10, 0)]
['ALPHA', 1.5, 42, True, datetime.date(1995, 12, 24), None]
['beta gamma', -1.25, -7, False, datetime.date(2026, 1, 15), None]
['', 0.0, 0, False, None, None]
['étè', 99.99, 1234, True, datetime.date(2000, 2, 29), None]
EXPECTED
