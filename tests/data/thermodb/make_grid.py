#!/usr/bin/env python3
"""Writes grid.dat: a small pressure-temperature grid database whose tables
are bilinear in (T, P) (exact for bilinear interpolation), a quadratic along
the liquid-vapour curve (exact for a three-point Lagrange polynomial), and
one table with a region without data."""

T = [25.0, 100.0, 200.0, 300.0]
P = [1.0, 100.0, 500.0]
TLV = [25.0, 100.0, 200.0]


def put(rec, col, text):
    rec = rec.ljust(col - 1 + len(text))
    return rec[:col - 1] + text + rec[col - 1 + len(text):]


def grid(f):
    vals = []
    for p in P:
        for t in T:
            vals.append(f(t, p))
    out = []
    for i in range(0, len(vals), 4):
        out.append(" ".join("%.6f" % v if v < 99999 else "99999." for v in vals[i:i + 4]))
    return out


A = lambda t, p: 0.5 + 0.001 * t + 0.0001 * p + 1e-6 * t * p
B = lambda t, p: 0.33 + 0.0002 * t - 0.00001 * p
NACL = lambda t, p: 2.0
BIL = lambda t, p: 1.0 + 0.01 * t
OH = lambda t, p: -14.0 + 0.02 * t - 0.001 * p + 1e-5 * t * p
CO2AQ = lambda t: -6.35 - 0.001 * (t - 25.0) - 1e-5 * (t - 25.0) ** 2
CO3 = lambda t, p: 99999.0 if (p == 1.0 and t >= 200.0) else 10.3 + 0.003 * t + 0.0002 * p
CO2G = lambda t, p: -7.8 - 0.004 * t + 0.0003 * p
CALCITE = lambda t, p: 1.85 - 0.011 * t + 0.0001 * p
HALITE = lambda t, p: 1.57 + 0.0001 * t


def header(name, desig, gas=False, marker=" "):
    rec = put(name, 30, "P-T:")
    rec = put(rec, 68, marker)
    if gas:
        rec = put(rec, 81, "GAS")
    return put(rec, 91, desig)


lines = ["Grid database for the reader tests", "ntemp= 4", "npress= 3", "ntempLV= 3",
         "'temperatures' " + " ".join(str(t) for t in T),
         "'pressures' " + " ".join(str(p) for p in P),
         "'L-V temperatures' " + " ".join(str(t) for t in TLV),
         "Debye-H A-gamma"] + grid(A) + ["Debye-H B-gamma"] + grid(B) + \
        ["HKF-ext BINACL"] + grid(NACL) + ["HKF-ext BIL"] + grid(BIL) + \
        ["species             charge    a0      weight"]
prim = [("h2o", 0, "000", "18.0153"), ("h+", 1, "900", "1.0079"), ("ca+2", 2, "600", "40.0780"),
        ("hco3-", -1, "400", "61.0171"), ("cl-", -1, "300", "35.4530"), ("na+", 1, "400", "22.9898"),
        ("so4-2", -2, "400", "999.999")]
for n, z, a0, mw in prim:
    rec = put(n, 21, "%2d" % z)
    rec = put(rec, 29, a0)
    rec = put(rec, 40, mw.rjust(7))
    lines.append(rec)
lines += ["", "aqueous complexes follow"]


def second_aq(z, a0):
    return put(put("", 9, z.rjust(4)), 28, a0.rjust(5))


# database primary positions: h2o 1, h+ 2, ca+2 3, hco3- 4, cl- 5, na+ 6, so4-2 7
lines += [header("oh-", "All"), second_aq("-1.0", "3.50"), "2 1.0 1 -1.0 2"] + grid(OH)
lines += ["", header("co2(aq)", "L-V"), second_aq("0.0", "3.00"), "3 1.0 2 1.0 4 -1.0 1",
          " ".join("%.8f" % CO2AQ(t) for t in TLV)]
lines += [header("hso4-", "All"), second_aq("-1.0", "4.00"), "2 1.0 2 1.0 7"] + grid(OH)
lines += [header("co3-2", "All"), second_aq("-2.0", "4.50"), "2 1.0 4 -1.0 2"] + grid(CO3)
lines += ["B12 COE", "gases follow"]


def second_gas(mw, diam=""):
    return put(put("", 13, mw.rjust(9)), 23, diam)


lines += [header("co2(g)", "All", gas=True, marker="6"), second_gas("44.0098"), "3 1.0 2 1.0 4 -1.0 1",
          "an extra record of this gas"] + grid(CO2G)
lines += [header("h2s(g)", "All", gas=True), second_gas("34.08", "3.6e-10"), "2 1.0 2 1.0 4"] + grid(CO2G)


def second_min(mw, v, rho):
    return put(put(put("", 13, mw.rjust(9)), 37, v.rjust(8)), 58, rho.rjust(7))


lines += [header("calcite", "All"), second_min("100087", "36934", "2710"), "3 1.0 3 1.0 4 -1.0 2"] + grid(CALCITE)
lines += [header("halite", "All"), second_min("58443", "0", "2165"), "2 1.0 6 1.0 5"] + grid(HALITE)
lines += ["**********", "anything after the end"]
with open("grid.dat", "w") as f:
    f.write("\n".join(lines) + "\n")
