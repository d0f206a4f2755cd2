#!/usr/bin/env python3
"""Reads chemical plot files the way a plotting program does and checks that
every row carries one number per variable.

Usage: read_plot.py KIND:FILE:ROWS ...
  KIND point   Tecplot point format (optional title, variables, zones of rows)
       csv     comma-separated rows after a variables line, ROWS rows per snapshot
       series  time-series file: header, a quoted column-title line, rows that
               start with a 5-character block name
Exit status 0 when every file reads; the failures are printed.
"""
import csv
import re
import shlex
import sys


def variables(lines, i, path):
    head = lines[i]
    if head.count('"') % 2:
        raise ValueError("%s line %d: unbalanced quotes" % (path, i + 1))
    text = head
    i += 1
    while i < len(lines) and lines[i].lstrip().startswith('"'):
        if lines[i].count('"') % 2:
            raise ValueError("%s line %d: unbalanced quotes" % (path, i + 1))
        text += " " + lines[i]
        i += 1
    names = shlex.split(text[len("Variables="):]) if text.startswith("Variables=") else shlex.split(text)
    return names, i


def numbers(lines, i, count, path):
    vals = []
    while len(vals) < count:
        if i >= len(lines):
            raise ValueError("%s: file ends inside a row" % path)
        # the comma-separated style keeps zone lines in the mineral and gas files
        vals += [float(t) for t in re.split(r"[\s,]+", lines[i].strip()) if t]
        i += 1
    if len(vals) != count:
        raise ValueError("%s line %d: %d values for %d variables" % (path, i, len(vals), count))
    return i


def read_point(path, lines, rows_wanted):
    i = 0
    if lines[0].startswith("Title="):
        if lines[0].count('"') != 2:
            raise ValueError("%s: title not one quoted text" % path)
        i = 1
    while lines[i] == "":
        i += 1
    names, i = variables(lines, i, path)
    zones = 0
    while i < len(lines):
        z = lines[i]
        if z.startswith("Title=") or z == "":
            i += 1
            continue
        if z.startswith("Variables="):
            names, i = variables(lines, i, path)
            continue
        if not z.startswith("Zone T="):
            raise ValueError("%s line %d: expected a zone line: %r" % (path, i + 1, z))
        kv = dict(re.findall(r"(\w+)=\s*(\S+)", z.split('"')[2]))
        n = int(kv["I"]) * int(kv["J"]) * int(kv["K"])
        if kv["F"] != "Point":
            raise ValueError(path + ": not point format")
        i += 1
        for _ in range(n):
            i = numbers(lines, i, len(names), path)
        zones += 1
    return zones


def read_csv(path, lines, rows_wanted):
    names, i = variables(lines, 0, path)
    rows = 0
    while i < len(lines):
        if lines[i].startswith("Variables="):
            names, i = variables(lines, i, path)
            continue
        text = lines[i]
        i += 1
        while i < len(lines) and lines[i].startswith(","):
            text += lines[i]
            i += 1
        vals = [float(t) for t in next(csv.reader([text]))]
        if len(vals) != len(names):
            raise ValueError("%s line %d: %d values for %d variables" % (path, i, len(vals), len(names)))
        rows += 1
    if rows % rows_wanted:
        raise ValueError("%s: %d rows, not snapshots of %d" % (path, rows, rows_wanted))
    return rows // rows_wanted


def read_series(path, lines, rows_wanted):
    i = 0
    rows = 0
    names = None
    while i < len(lines):
        l = lines[i]
        if l.startswith('"ELEM"'):
            names, i = variables(lines, i, path)
            continue
        # header lines: the title, empty lines and texts that start with a blank
        if names is None or l.strip() == "" or l.startswith("Title=") or l.startswith(" "):
            i += 1
            continue
        vals = [float(t) for t in l[5:].split()]
        i += 1
        while len(vals) < len(names) - 1 and i < len(lines) and lines[i].startswith(" "):
            vals += [float(t) for t in lines[i].split()]
            i += 1
        if len(vals) != len(names) - 1:
            raise ValueError("%s line %d: %d values for %d columns" % (path, i, len(vals), len(names) - 1))
        rows += 1
    if rows_wanted and rows % rows_wanted:
        raise ValueError("%s: %d rows, not records of %d blocks" % (path, rows, rows_wanted))
    return rows


def main(args):
    failures = 0
    for a in args:
        kind, path, rows = a.split(":")
        try:
            with open(path) as f:
                lines = f.read().split("\n")
            if lines and lines[-1] == "":
                lines.pop()
            reader = {"point": read_point, "csv": read_csv, "series": read_series}[kind]
            reader(path, lines, int(rows))
        except Exception as e:  # noqa: BLE001 - report every file
            print("FAIL %s: %s" % (path, e))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
