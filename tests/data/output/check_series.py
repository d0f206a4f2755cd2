#!/usr/bin/env python3
"""Reads the comma-separated time-series files FOFT, COFT and GOFT with the
csv module and checks them against the fixture "series" of
listing_reference.py after STEPS converged steps.

Step s (1-based) is written with KCYC = 100 + s, SUMTIM = 1000 s, and the
primary variables, source rates and phase flows of the fixture multiplied
by s.

Usage: check_series.py DIR STEPS
"""
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import listing_reference as ref  # noqa: E402

FAILURES = []


def close(got, want):
    return abs(got - want) <= 6e-6 * abs(want) + 1e-300


def read_items(path, steps):
    """The file as one list of (kcyc, sumtim, [(index, values)]) per step,
    continuation lines (first field empty) joined to their step."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f, skipinitialspace=True))
    out = []
    for row in rows:
        fields = [x.strip() for x in row]
        if fields[0] == "":
            if not out:
                FAILURES.append("%s: continuation line before any step" % path)
                continue
            body = fields[1:]
            out[-1][3].append(len(out[-1][2]))
        else:
            out.append([int(fields[0]), float(fields[1]), [], []])
            body = fields[2:]
        out[-1][2].extend(body)
    if len(out) != steps:
        FAILURES.append("%s: %d steps, expected %d" % (path, len(out), steps))
    return out, rows


def split_items(path, fields, nvals):
    if len(fields) % (nvals + 1) != 0:
        FAILURES.append("%s: %d fields do not make items of %d values" % (path, len(fields), nvals))
        return []
    items = []
    for k in range(0, len(fields), nvals + 1):
        items.append((int(fields[k]), [float(x) for x in fields[k + 1:k + 1 + nvals]]))
    return items


def compare(path, step, got, want):
    if [i for i, _ in got] != [i for i, _ in want]:
        FAILURES.append("%s step %d: indices %r, expected %r" % (path, step, [i for i, _ in got], [i for i, _ in want]))
        return
    for (idx, g), (_, w) in zip(got, want):
        for k, (a, b) in enumerate(zip(g, w)):
            if not close(a, b):
                FAILURES.append("%s step %d item %d value %d: %r, expected %r" % (path, step, idx, k + 1, a, b))


def main():
    directory, steps = sys.argv[1], int(sys.argv[2])
    fx = ref.series_fixture()
    for name, nvals, want_lines in (("FOFT", 6, 1), ("COFT", 4, 1), ("GOFT", 5, 2)):
        path = os.path.join(directory, name)
        data, rows = read_items(path, steps)
        if len(rows) != steps * want_lines:
            FAILURES.append("%s: %d lines, expected %d" % (path, len(rows), steps * want_lines))
        for s, (kcyc, t, fields, breaks) in enumerate(data, start=1):
            if kcyc != 100 + s or not close(t, 1000.0 * s):
                FAILURES.append("%s step %d: KCYC %d, time %r" % (path, s, kcyc, t))
            got = split_items(path, fields, nvals)
            if name == "FOFT":
                want = []
                for n in fx.foft:
                    if n:
                        want.append((n, [fx.x[(n, 1)] * s, fx.X(n, 2, 3), fx.S(n, 1), fx.X(n, 2, 2), fx.S(n, 3),
                                         fx.x[(n, fx.nk1)] * s]))
            elif name == "COFT":
                want = []
                for l in fx.coft:
                    if l:
                        fg, fl = fx.flow[(l, 1)] * s, fx.flow[(l, 2)] * s
                        ug = fx.c2[l] if fg >= 0 else fx.c1[l]
                        ul = fx.c2[l] if fl >= 0 else fx.c1[l]
                        want.append((l, [fg, fl, fg * fx.X(ug, 1, 3) + fl * fx.X(ul, 2, 3), fx.heat[l]]))
            else:
                want = []
                for m in range(1, fx.nogn + 1):
                    n = fx.g9[m]
                    if n == 0:
                        continue
                    fg, fa = fx.frac[(m, 1)], fx.frac[(m, 2)]
                    xc = 0.0 if fg + fa == 0 else (fg * fx.X(n, 1, 3) + fa * fx.X(n, 2, 3)) / (fg + fa)
                    want.append((n, [fx.g16[m] * s, fx.g8[m], xc, fg, fx.g14[m]]))
                # 117 items: 100 on the first line, the rest on a line that begins with " , "
                if breaks != [100 * (nvals + 1)]:
                    FAILURES.append("%s step %d: line breaks after fields %r" % (path, s, breaks))
            compare(path, s, got, want)
        # field widths: KCYC I7, SUMTIM ES13.6, each index I8 and each value ES12.5, joined by " , "
        with open(path) as f:
            for line in f:
                widths = [len(x) for x in line.rstrip("\n").split(" , ")]
                if widths[0] == 0:
                    body = widths[1:]
                else:
                    body = widths[2:]
                    if widths[:2] != [7, 13]:
                        FAILURES.append("%s: KCYC and SUMTIM widths %r" % (path, widths[:2]))
                if body != ([8] + [12] * nvals) * (len(body) // (nvals + 1)):
                    FAILURES.append("%s: item field widths %r" % (path, body[:12]))
    for f in FAILURES[:30]:
        print(f)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
