#!/usr/bin/env python3
"""Reads flowdata.tec and flowvector.tec (Tecplot point format) and checks
them against values computed here from the fixture of listing_reference.py.

Usage: check_plot.py DIR FIXTURE ZONE_TIME...
Exit status 0 when every check holds; the failures are printed.
"""
import math
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import listing_reference as ref  # noqa: E402

FAILURES = []


def fail(msg):
    FAILURES.append(msg)


def read_point_file(path):
    """A minimal Tecplot point-format reader: title, variable names and
    zones of I*J*K rows of whitespace-separated numbers."""
    with open(path) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    title = lines[0]
    head = lines[1]
    if not head.startswith("Variables="):
        raise ValueError("no Variables line in " + path)
    names = shlex.split(head[len("Variables="):])
    zones = []
    i = 2
    while i < len(lines):
        z = lines[i]
        if not z.startswith("Zone T="):
            raise ValueError("%s line %d: expected a zone line, got %r" % (path, i + 1, z))
        q1 = z.index('"')
        q2 = z.index('"', q1 + 1)
        ztitle = z[q1 + 1:q2]
        rest = z[q2 + 1:].replace("=", " = ").split()
        kv = {rest[k]: rest[k + 2] for k in range(0, len(rest) - 2) if rest[k + 1] == "="}
        ni, nj, nk = int(kv["I"]), int(kv["J"]), int(kv["K"])
        if kv.get("F") != "Point":
            raise ValueError("zone not in point format: " + z)
        rows = []
        for r in range(ni * nj * nk):
            text = lines[i + 1 + r]
            vals = [float(t) for t in text.split()]
            if len(vals) != len(names):
                raise ValueError("%s line %d: %d values for %d variables" % (path, i + 2 + r, len(vals), len(names)))
            rows.append((text, vals))
        zones.append({"line": z, "title": ztitle, "rows": rows})
        i += 1 + ni * nj * nk
    return title, head, names, zones


def close(got, want, scale=0.0):
    return abs(got - want) <= 6e-7 * abs(want) + 1e-12 * scale + 1e-300


def quoted(name, w):
    return " " + ('"' + name + '"').rjust(w) + " "


def variables_line(names):
    return "Variables= " + '"X(m)"' + quoted("Y(m)", 10) + quoted("Z(m)", 10) + "".join(quoted(n, 12) for n in names)


DATA_NAMES = ["P(Pa)", "T(C)", "SatGas", "SatLiq", "SatSalt", "XNaClliq", "XH2OGas", "XCO2Liq", "XH2OLiq",
              "Pcap(Pa)", "DGas_kg/m3", "DLiq_kg/m3", "Porosity", "Perm_X(m2)", "Perm_Y(m2)", "Perm_Z(m2)",
              "Krel_Gas", "Krel_Liq", "HGas(J/kg)", "HLiq(J/kg)", "VisGas_Pas", "VisLiq_Pas", "Cp(J/kg/C)",
              "TC(W/m/C)", "  K-red  "]
VECTOR_NAMES = []
for v, comp in (("FluxLiq", "_x _y _z"), ("PorVelLiq", "X Y Z"), ("FluxGas", "_X _Y _Z"), ("PorVelGas", "X Y Z"),
                ("CO2Flux", "_X _Y _Z"), ("NaClFlux", "_X _Y _Z"), ("HeatFlux", "_X _Y _Z")):
    VECTOR_NAMES += [v] + [v + c for c in comp.split()]


def element_values(fx, n):
    sl = fx.S(n, 2)
    xn = fx.X(n, 2, 2) if sl > 0 else 0.0
    xh = fx.X(n, 1, 1) if fx.nk == 3 else 0.0
    xc = fx.X(n, 2, 3) if fx.nk == 3 else 0.0
    kred = fx.ph(n, 3, 3)
    return [fx.P(n), fx.temp[n], fx.S(n, 1), sl, fx.S(n, 3), xn, xh, xc, 1.0 - xc - xn, fx.ph(n, 2, 6),
            fx.ph(n, 1, 4), fx.ph(n, 2, 4), fx.e4[n], fx.perm[n][0] * kred, fx.perm[n][1] * kred,
            fx.perm[n][2] * kred, fx.ph(n, 1, 2), fx.ph(n, 2, 2), fx.ph(n, 1, 5), fx.ph(n, 2, 5), fx.ph(n, 1, 3),
            fx.ph(n, 2, 3), fx.cp[n], fx.tc[n], kred]


def element_vectors(fx):
    """Seven 3-vectors per element, summed over the element's connections."""
    vec = {n: [[0.0] * 3 for _ in range(7)] for n in range(1, fx.nel + 1)}
    for l in range(1, fx.ncon + 1):
        a, b = fx.c1[l], fx.c2[l]
        if a == 0 or b == 0:
            continue
        d = [fx.xyz[a][k] - fx.xyz[b][k] for k in range(3)]
        length = 2.0 * math.sqrt(sum(x * x for x in d)) or 1.0
        d1 = [x / length for x in d]
        d2 = [x / fx.area[l] for x in d1]
        fg, fl = fx.flow[(l, 1)], fx.flow[(l, 2)]
        co2 = ref.upstream_flow(fx, l, 3) if fx.nk != 2 else 0.0
        nacl = ref.upstream_flow(fx, l, 2)
        q = [(fl, d2), (fx.vel[(l, 2)], d1), (fg, d2), (fx.vel[(l, 1)], d1), (co2, d2), (nacl, d2), (fx.heat[l], d2)]
        for n in {a, b}:
            for k, (val, dv) in enumerate(q):
                for c in range(3):
                    vec[n][k][c] += val * dv[c]
    return vec


def check_coordinates(path, text, vals, fx, n):
    for k in range(3):
        if not close(vals[k], fx.xyz[n][k], 1e-9):
            fail("%s: row %r: coordinate %d is %r, element %d has %r" % (path, text[:60], k + 1, vals[k], n,
                                                                       fx.xyz[n][k]))


def main():
    directory, name = sys.argv[1], sys.argv[2]
    times = [float(t) for t in sys.argv[3:]]
    fx = ref.fixtures()[name]
    fmt_flag, nx, ny, nz = fx.plot

    path = os.path.join(directory, "flowdata.tec")
    title, head, names, zones = read_point_file(path)
    if title != 'Title="KALVENTRIX V4.13omp : flowdata.tec: P,T,SAT & Other Variables"':
        fail("flowdata.tec title: %r" % title)
    if head != variables_line(DATA_NAMES):
        fail("flowdata.tec variables line: %r" % head)
    if names != ["X(m)", "Y(m)", "Z(m)"] + DATA_NAMES:
        fail("flowdata.tec names: %r" % names)
    order = [fx.row[k] for k in range(1, nx * ny * nz + 1)] if fmt_flag == 1 else list(range(1, fx.nel + 1))
    check_zones(path, zones, times, fx)
    for z in zones:
        for (text, vals), n in zip(z["rows"], order):
            if len(text) != 3 * 19 + 1 + 25 * 14:
                fail("%s: row length %d" % (path, len(text)))
            check_coordinates(path, text, vals, fx, n)
            for k, (got, want) in enumerate(zip(vals[3:], element_values(fx, n))):
                if not close(got, want):
                    fail("%s: element %d, %s is %r, expected %r" % (path, n, DATA_NAMES[k], got, want))

    path = os.path.join(directory, "flowvector.tec")
    title, head, names, zones = read_point_file(path)
    want_title = ('Title="KALVENTRIX V4.13omp : flowvector.tec: Liq & Gas Fluxes (kg/s/m^2), '
                  'Pore Velocities (m/s), & Heat Fluxes (J/s/m2)"')
    if title != want_title:
        fail("flowvector.tec title: %r" % title)
    if head != variables_line(VECTOR_NAMES):
        fail("flowvector.tec variables line: %r" % head)
    check_zones(path, zones, times, fx)
    vec = element_vectors(fx)
    nonzero = 0
    for z in zones:
        for n, (text, vals) in enumerate(z["rows"], start=1):
            if len(text) != 3 * 19 + 1 + 28 * 14:
                fail("%s: row length %d" % (path, len(text)))
            check_coordinates(path, text, vals, fx, n)
            for k in range(7):
                v = vec[n][k]
                mag = math.sqrt(sum(x * x for x in v))
                want = [mag] + v
                got = vals[3 + 4 * k: 7 + 4 * k]
                nonzero += mag != 0.0
                for c in range(4):
                    if not close(got[c], want[c], mag):
                        fail("%s: element %d, %s is %r, expected %r" % (path, n, VECTOR_NAMES[4 * k + c], got[c],
                                                                       want[c]))
    if nonzero == 0:
        fail("every vector of flowvector.tec is zero")
    for f in FAILURES[:30]:
        print(f)
    return 1 if FAILURES else 0


def check_zones(path, zones, times, fx):
    if len(zones) != len(times):
        fail("%s: %d zones, expected %d" % (path, len(zones), len(times)))
    for z, t in zip(zones, times):
        want = ('Zone T= "' + ref.ES(t, 14, 8) + ' sec" I=' + ref.I(fx.plot[1], 8) + " J=" + ref.I(fx.plot[2], 8) +
                " K=" + ref.I(fx.plot[3], 8) + " F=Point")
        if z["line"] != want:
            fail("%s: zone line %r, expected %r" % (path, z["line"], want))
        if not close(float(z["title"].split()[0]), t):
            fail("%s: zone time %r" % (path, z["title"]))


if __name__ == "__main__":
    sys.exit(main())
