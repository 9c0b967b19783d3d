#!/usr/bin/env python3
"""Whole-program figures of tarvex-cli on the sandbox:
  memory  - peak memory of a SELECT of 2,000,000 rows against one of 60,000 (default cap 50,000);
  stop    - how long tarvex-cli takes to end after Ctrl+C (SIGINT) while it fetches, and while it
            prints, a query of 5,000,000 rows, and that the statement ends with ORA-01013.
Needs a release build (./scripts/build.sh release tarvex-cli). Usage: stop_and_memory.py [memory|stop] [repeats]
"""
import os, resource, signal, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = os.path.join(HERE, "..", "build", "release", "src", "tarvex-cli")


ROWS = 5000000
LOGON = "b/b@SANDBOX:BIG"


def fill(work):
    # One table of 5,000,000 rows in a sandbox file; each figure selects a prefix of it.
    path = os.path.join(work, "fill.sql")
    with open(path, "w") as f:
        f.write("set timing off\n"
                "create table big (id number, name varchar2(20), amount number(10,2));\n"
                "insert into big with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < %d)\n"
                "  select i, 'name_' || i, i * 1.25 from n;\n"
                "commit;\n" % ROWS)
    subprocess.run([CLI, LOGON, path], stdout=subprocess.DEVNULL, check=True)


def script(work, rows, name):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("set timing off\nselect id, name, amount from big where id <= %d;\n" % rows)
    return path


def peak_kb(args):
    # Peak memory of one child: the wait4 rusage of that child alone.
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    return usage.ru_maxrss


def memory(work, repeats):
    for rows in (60000, 2000000):
        path = script(work, rows, "m%d.sql" % rows)
        peaks = [peak_kb([CLI, LOGON, path]) for _ in range(repeats)]
        print("SELECT %9d rows (cap 50000): peak %s KB" % (rows, ", ".join(str(p) for p in peaks)))


def stop_once(work, path, extra, when):
    out = os.path.join(work, "out.txt")
    with open(out, "wb") as f:
        p = subprocess.Popen([CLI] + extra + [LOGON, path], stdout=f, stderr=subprocess.DEVNULL)
        start = time.monotonic()
        while p.poll() is None and not when(out, time.monotonic() - start):
            time.sleep(0.005)
        sent = time.monotonic()
        p.send_signal(signal.SIGINT)
        p.wait()
        latency = time.monotonic() - sent
    with open(out, "rb") as f:
        text = f.read()
    return latency, b"ORA-01013" in text, text.count(b"\n")


def stop(work, repeats):
    rows = ROWS
    path = script(work, rows, "s.sql")
    fetching = lambda out, elapsed: elapsed > 1.0                      # well inside the fetch
    printing = lambda out, elapsed: os.path.getsize(out) > 4000000      # rows are being printed
    for label, extra, when in (("fetching", [], fetching),
                               ("printing", ["--max-rows", str(rows + 1)], printing)):
        for _ in range(repeats):
            latency, cancelled, lines = stop_once(work, path, extra, when)
            print("Ctrl+C while %s %d rows: ended after %.3f s, ORA-01013 %s, %d lines written"
                  % (label, rows, latency, "yes" if cancelled else "NO", lines))


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "all"
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as work:
        os.environ["TARVEX_SANDBOX_DIR"] = os.path.join(work, "sandbox")
        fill(work)
        if what in ("memory", "all"):
            memory(work, repeats)
        if what in ("stop", "all"):
            stop(work, repeats)


if __name__ == "__main__":
    main()
