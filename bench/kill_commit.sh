#!/usr/bin/env bash
# Commits killed (kill -9) while they run over and over; after each kill the files must agree
# (none torn). Two loops, RUNS kills each (100 by default):
#  - rows: a transaction that changes two schemas; both must hold the same rows;
#  - ddl: CREATE TABLE and DROP TABLE, which write the schema's file and the catalog; a table
#    and its catalogued primary key must come and go together.
# CLI= picks the tarvex-cli binary (the release build by default, else the asan one); MIN_MS: the
# least time before the kill (the first commits must have run); LOOPS="rows ddl" picks loops.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-$here/build/release/src/tarvex-cli}
[ -x "$cli" ] || cli=$here/build/asan/src/tarvex-cli
runs=${RUNS:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVEX_SANDBOX_DIR="$work/sandbox" ASAN_OPTIONS=detect_leaks=0
logon=k/k@SANDBOX:KILL

cat >"$work/setup.sql" <<SQL
set timing off
create user u2 identified by u2;
create table t (i number);
create table u2.t (i number);
SQL
cat >"$work/rows.sql" <<SQL
set timing off
begin
  for i in 1 .. 100000000 loop
    insert into t values (i);
    insert into u2.t values (i);
    commit;
  end loop;
end;
/
SQL
cat >"$work/rows_check.sql" <<SQL
set timing off
set heading off
set feedback off
select (select count(*) from t) || ' ' || (select count(*) from u2.t) from dual;
SQL
cat >"$work/ddl.sql" <<SQL
set timing off
begin
  for i in 1 .. 100000000 loop
    execute immediate 'create table d (i number constraint d_pk primary key)';
    execute immediate 'drop table d';
  end loop;
end;
/
SQL
cat >"$work/ddl_check.sql" <<SQL
set timing off
set heading off
set feedback off
select (select count(*) from user_tables where table_name = 'D') || ' ' ||
       (select count(*) from user_constraints where constraint_name = 'D_PK') from dual;
-- the loop starts again from no table
drop table d;
SQL
"$cli" "$logon" "$work/setup.sql" >/dev/null
status=0
for loop in ${LOOPS:-rows ddl}; do
  torn=0
  gap=0  # what one side has more than the other: changes only when a commit is torn
  for ((r = 1; r <= runs; r++)); do
    "$cli" "$logon" "$work/$loop.sql" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v r=$RANDOM -v lo="${MIN_MS:-300}" 'BEGIN { printf "%.3f", (lo + r % 700) / 1000 }')"
    kill -9 "$pid" 2>/dev/null || true  # a loop that failed has ended by itself
    wait "$pid" 2>/dev/null || true
    read -r a b < <("$cli" "$logon" "$work/${loop}_check.sql" 2>&1 | grep -E '^[0-9]+ [0-9]+' | tail -1)
    [ "$loop" = ddl ] && gap=0
    if [ $((a - b)) -ne "$gap" ]; then
      torn=$((torn + 1))
      gap=$((a - b))
      echo "$loop run $r: torn ($a / $b)"
    fi
  done
  echo "$loop: $runs runs killed during COMMIT, $torn torn (last counts: $a / $b)"
  [ "$torn" -eq 0 ] || status=1
done
exit "$status"
