#!/usr/bin/env python3
"""A scenario run by the scripted station, its records exported by
station-records as CSV and read back with a CSV reader: every line ends in
exactly CR LF, every row has the header's fields, and the fields named hold
the values given.

export_check.py [--emulator CMD] --script EXE --records EXE --scenario SCN
                --rows N [--expect COLUMN=VALUE]... [--temp-holds TEXT]

VALUE may hold \\r and \\n. --temp-holds: the scripted station's temporary
folder (its records file's folder) must name TEXT (a user's profile).
"""
import argparse
import csv
import io
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--emulator", default="")
    p.add_argument("--script", required=True)
    p.add_argument("--records", required=True)
    p.add_argument("--scenario", required=True)
    p.add_argument("--rows", type=int, required=True)
    p.add_argument("--expect", action="append", default=[])
    p.add_argument("--temp-holds", default="")
    a = p.parse_args()
    run = [a.emulator] if a.emulator else []

    ran = execute(run + [a.script, "--keep", a.scenario])
    out = ran.stdout.decode("utf-8")
    sys.stdout.write(out[-3000:])
    sys.stderr.write(ran.stderr.decode("utf-8", "replace"))
    found = re.search(r"^temporary folder: (.*?)\r?$", out, re.M)
    if not found:
        return fail("the scripted station named no temporary folder")
    temp = found.group(1)
    try:
        if ran.returncode != 0:
            return fail("the scenario failed (exit status %d)" % ran.returncode)
        if a.temp_holds and a.temp_holds not in temp:
            return fail("the temporary folder %r does not name %r" % (temp, a.temp_holds))
        if a.temp_holds:
            print("ok: the records file's folder is %r (UTF-8 %s)" % (temp, temp.encode("utf-8").hex(" ")))
        sep = "\\" if a.emulator else "/"
        db = temp + sep + "records.sqlite3"
        exported = execute(run + [a.records, "--db", db, "--include-simulated",
                                  "export", "--format", "csv"])
        sys.stderr.write(exported.stderr.decode("utf-8", "replace"))
        if exported.returncode != 0:
            return fail("station-records exit status %d" % exported.returncode)
        return check(exported.stdout, a)
    finally:
        remove(run, temp)


def execute(command):
    """The program's run, its output through files: processes Wine starts
    on first need outlive the program and would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, status, out.read(), err.read())


def check(raw, a):
    if raw.count(b"\n") != raw.count(b"\r\n") or b"\r\r" in raw:
        bad = raw.find(b"\r\r")
        return fail("lines do not end in exactly CR LF: %r" % raw[max(bad - 40, 0):bad + 10])
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
    if not rows:
        return fail("no header")
    header, data = rows[0], rows[1:]
    if len(data) != a.rows:
        return fail("%d rows, expected %d: %r" % (len(data), a.rows, data))
    for row in data:
        if len(row) != len(header):
            return fail("a row of %d fields under a header of %d: %r" % (len(row), len(header), row))
    for expect in a.expect:
        column, value = expect.split("=", 1)
        value = value.replace("\\r", "\r").replace("\\n", "\n")
        if column not in header:
            return fail("no column %s" % column)
        held = [row[header.index(column)] for row in data]
        if value not in held:
            return fail("no row's %s is %r; they are %r" % (column, value, held))
        print("ok: a row's %s is %r (UTF-8 %s)" % (column, value, value.encode("utf-8").hex(" ")))
    print("ok: %d rows of %d fields, every line ending in CR LF" % (len(data), len(header)))
    return 0


def remove(run, temp):
    if run:
        execute(run + ["cmd.exe", "/c", "rmdir", "/s", "/q", temp])
    else:
        shutil.rmtree(temp, ignore_errors=True)


def fail(message):
    print("FAILED: " + message)
    return 1


if __name__ == "__main__":
    sys.exit(main())
