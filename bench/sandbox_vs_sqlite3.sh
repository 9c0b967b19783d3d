#!/usr/bin/env bash
# Side by side with the sqlite3 shell on the same database file:
#   1. a SELECT of 1,000,000 rows x 6 columns printed as text;
#   2. 100,000 single-row INSERTs then COMMIT.
# Prints wall time and peak memory of each, and the ratios. Needs a release build of
# tarvex-cli (./scripts/build.sh release tarvex-cli) and the sqlite3 shell. BUSY=1 keeps one
# core busy with another process meanwhile; ONLY=insert skips the SELECT.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli="$here/build/release/src/tarvex-cli"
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

# measure LABEL COMMAND... : prints "seconds peak_kb"
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

if [ "${ONLY:-}" != insert ]; then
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
read -r t_cli m_cli < <(measure "$cli" --max-rows $((rows + 1)) bench/bench@SANDBOX:BENCH "$work/select.sql")
read -r t_sh m_sh < <(measure sqlite3 -column "$db" "select * from big")
echo "SELECT $rows rows x 6 columns:"
echo "  tarvex-cli  ${t_cli}s  peak ${m_cli} KB"
echo "  sqlite3     ${t_sh}s  peak ${m_sh} KB"
awk -v a="$t_cli" -v b="$t_sh" -v c="$m_cli" -v d="$m_sh" 'BEGIN { printf "  time ratio %.2f, memory ratio %.2f\n", a / b, c / d }'
fi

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
read -r t_cli m_cli < <(measure "$cli" ins/ins@SANDBOX:INS "$work/insert.sql")
read -r t_sh m_sh < <(measure sqlite3 "$work/shell.db" ".read $work/insert_shell.sql")
echo "INSERT $inserts single rows then COMMIT:"
echo "  tarvex-cli  ${t_cli}s  peak ${m_cli} KB"
echo "  sqlite3     ${t_sh}s  peak ${m_sh} KB"
awk -v a="$t_cli" -v b="$t_sh" 'BEGIN { printf "  time ratio %.2f\n", a / b }'
