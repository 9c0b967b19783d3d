#!/usr/bin/env bash
# Adding a foreign key to a table of 1,000,000 rows in the sandbox, beside the sqlite3 shell
# copying that table (what a rebuild of the table would cost at least). Needs a release build of
# tarvex-cli (./scripts/build.sh release tarvex-cli) and the sqlite3 shell.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli="$here/build/release/src/tarvex-cli"
rows=${ROWS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVEX_SANDBOX_DIR="$work/sandbox"

seconds() {
  /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

echo "Filling the sandbox with $rows child rows ..."
cat >"$work/fill.sql" <<SQL
set timing off
create table parent (id number(6), name varchar2(20));
create unique index parent_pk on parent (id);
alter table parent add constraint parent_pk primary key (id);
insert into parent with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < 1000)
  select i, 'parent ' || i from n;
create table child (id number, parent_id number(6), amount number(10,2), note varchar2(20));
insert into child with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < $rows)
  select i, mod(i, 1000) + 1, i * 1.25, 'note ' || i from n;
commit;
SQL
"$cli" bench/bench@SANDBOX:FK "$work/fill.sql" >/dev/null
db="$TARVEX_SANDBOX_DIR/FK.BENCH.db"
[ -f "$db" ] || { echo "sandbox file $db not found" >&2; exit 1; }
cp "$db" "$work/shell.db"

printf 'set timing off\nalter table child add constraint child_parent_fk foreign key (parent_id) references parent;\n' \
  >"$work/add.sql"
t_cli=$(seconds "$cli" bench/bench@SANDBOX:FK "$work/add.sql")
grep -q "CHILD_PARENT_FK" <("$cli" bench/bench@SANDBOX:FK <(printf 'select constraint_name from user_constraints;\n')) ||
  { echo "the foreign key was not added" >&2; exit 1; }
t_sh=$(seconds sqlite3 "$work/shell.db" "create table child_copy as select * from child")
echo "Foreign key added to $rows rows:"
echo "  tarvex-cli ALTER TABLE ... ADD CONSTRAINT  ${t_cli}s (with the logon)"
echo "  sqlite3 copying the table                  ${t_sh}s"
awk -v a="$t_cli" -v b="$t_sh" 'BEGIN { printf "  time ratio %.2f\n", a / b }'
