#!/usr/bin/env bash
# Side by side with the sqlite3 shell on the same database file:
#   1. a SELECT of 1,000,000 rows x 6 columns printed as text;
#   2. the same SELECT filtered by binary text comparisons and implicit conversions that every
#      row passes, against the plain SELECT (goal: at most 10% more);
#   3. a PIVOT of those rows into 12 columns, against the same aggregation written with CASE in
#      the shell (goal: at most 2x);
#   4. 100,000 single-row INSERTs then COMMIT.
# Prints wall time, processor time (user + system) and peak memory of each, and the ratios;
# on a loaded machine the processor times are the steadier figures. Needs a release build of
# tarvex-cli (./scripts/build.sh release tarvex-cli) and the sqlite3 shell. BUSY=1 keeps one
# core busy with another process meanwhile; ONLY=insert runs the INSERTs alone, ONLY=select
# everything else.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-$here/build/release/src/tarvex-cli}  # CLI= another build, for figures before a change
rows=${ROWS:-1000000}
inserts=${INSERTS:-100000}
work=$(mktemp -d)
busy=
trap 'rm -rf "$work"; [ -z "$busy" ] || kill "$busy"' EXIT
if [ "${BUSY:-0}" = 1 ]; then
  sh -c 'while :; do :; done' &
  busy=$!
fi
export TARVEX_SANDBOX_DIR="$work/sandbox"

# measure COMMAND... : prints "seconds peak_kb cpu_seconds"
measure() {
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >/dev/null
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}

# ratio LABEL A B : "LABEL a / b = r"
ratio() {
  awk -v l="$1" -v a="$2" -v b="$3" 'BEGIN { printf "  %s ratio %.2f\n", l, a / b }'
}

# side LABEL NAME SECONDS PEAK CPU
side() {
  printf '  %-10s %ss  peak %s KB  cpu %ss\n' "$1" "$2" "$3" "$4"
}

if [ "${ONLY:-select}" = select ]; then
echo "Filling the sandbox with $rows rows ..."
cat >"$work/fill.sql" <<SQL
set timing off
create table big (id number, name varchar2(20), city varchar2(20), amount number(10,2), created date, note varchar2(10));
insert into big with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < $rows)
  select i, 'name_' || i, decode(mod(i, 3), 0, 'Moscow', 1, 'Berlin', 'Lisbon'), i * 1.25, sysdate, decode(mod(i, 5), 0, null, 'note') from n;
commit;
SQL
"$cli" bench/bench@SANDBOX:BENCH "$work/fill.sql" >/dev/null
db="$TARVEX_SANDBOX_DIR/BENCH.BENCH.db"
[ -f "$db" ] || { echo "sandbox file $db not found" >&2; exit 1; }

printf 'set echo off\nset timing off\nset feedback off\nselect * from big;\n' >"$work/select.sql"
read -r t_cli m_cli c_cli < <(measure "$cli" --max-rows $((rows + 1)) bench/bench@SANDBOX:BENCH "$work/select.sql")
read -r t_sh m_sh c_sh < <(measure sqlite3 -column "$db" "select * from big")
echo "SELECT $rows rows x 6 columns:"
side tarvex-cli "$t_cli" "$m_cli" "$c_cli"
side sqlite3 "$t_sh" "$m_sh" "$c_sh"
ratio time "$t_cli" "$t_sh"; ratio cpu "$c_cli" "$c_sh"; ratio memory "$m_cli" "$m_sh"

# Binary comparisons of text ('name_1' > 'Z' as bytes) and text literals compared with NUMBER
# columns, all true: the rows printed are the same as above.
printf "set echo off\nset timing off\nset feedback off\nselect * from big where name > 'Z' and city >= 'A' and amount > '0' and id <> '0';\n" >"$work/compare.sql"
read -r t_cmp m_cmp c_cmp < <(measure "$cli" --max-rows $((rows + 1)) bench/bench@SANDBOX:BENCH "$work/compare.sql")
echo "The same SELECT through binary text comparisons and implicit conversions (goal: at most 1.10):"
side tarvex-cli "$t_cmp" "$m_cmp" "$c_cmp"
ratio "time against the plain SELECT" "$t_cmp" "$t_cli"; ratio "cpu against the plain SELECT" "$c_cmp" "$c_cli"

ins="" cases=""
for k in $(seq 0 11); do
  ins+="${ins:+, }$k as m$k"
  cases+="${cases:+, }sum(case when id % 12 = $k then amount end) as m$k"
done
printf 'set echo off\nset timing off\nselect * from (select city, mod(id, 12) m, amount from big) pivot (sum(amount) for m in (%s)) order by city;\n' "$ins" >"$work/pivot.sql"
read -r t_cli m_cli c_cli < <(measure "$cli" bench/bench@SANDBOX:BENCH "$work/pivot.sql")
read -r t_sh m_sh c_sh < <(measure sqlite3 -column "$db" "select city, $cases from big group by city order by city")
echo "PIVOT of $rows rows into 12 columns, the shell with CASE (goal: at most 2):"
side tarvex-cli "$t_cli" "$m_cli" "$c_cli"
side sqlite3 "$t_sh" "$m_sh" "$c_sh"
ratio time "$t_cli" "$t_sh"; ratio cpu "$c_cli" "$c_sh"
fi
[ "${ONLY:-insert}" = insert ] || exit 0

echo "Inserting $inserts rows ..."
# The sandbox's table carries Oracle's type checks; the shell's peer is a plain table, which is
# the real limit of SQLite inserting these rows in one transaction.
printf 'set timing off\ncreate table t (id number primary key, name varchar2(30));\n' >"$work/create.sql"
"$cli" ins/ins@SANDBOX:INS "$work/create.sql" >/dev/null
sqlite3 "$work/shell.db" "create table t (id integer primary key, name text)"
{
  echo "set echo off"; echo "set timing off"; echo "set feedback off"
  for ((i = 1; i <= inserts; i++)); do echo "insert into t values ($i, 'name $i');"; done
  echo "commit;"
} >"$work/insert.sql"
{
  echo "begin;"
  for ((i = 1; i <= inserts; i++)); do echo "insert into t values ($i, 'name $i');"; done
  echo "commit;"
} >"$work/insert_shell.sql"
read -r t_cli m_cli c_cli < <(measure "$cli" ins/ins@SANDBOX:INS "$work/insert.sql")
read -r t_sh m_sh c_sh < <(measure sqlite3 "$work/shell.db" ".read $work/insert_shell.sql")
echo "INSERT $inserts single rows then COMMIT:"
side tarvex-cli "$t_cli" "$m_cli" "$c_cli"
side sqlite3 "$t_sh" "$m_sh" "$c_sh"
ratio time "$t_cli" "$t_sh"; ratio cpu "$c_cli" "$c_sh"
