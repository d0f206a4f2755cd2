#!/usr/bin/env python3
"""Writes data0.tst: a small database in the EQ3/6 data0 layout. Every log K
row is a five-term curve c1 ln T + c2 + c3 T + c4/T + c5/T^2 evaluated on
the grid, so substituted and fitted rows can be checked in closed form."""
import math

GRID = [0.01, 25.0, 60.0, 100.0, 150.0, 200.0, 250.0, 300.0]
SEP = "+" + "-" * 67

CURVES = {
    "co2aq": (-20.0, 120.0, -0.03, -4000.0, 1.0e5),
    "o2aq": (2.0, -15.0, 0.0, 1500.0, 0.0),
    "co3": (10.0, -55.0, 0.02, 2000.0, -1.0e5),
    "oh": (-4.0, 40.0, 0.0, -5000.0, 2.0e5),
    "caco3": (6.0, -30.0, -0.01, 1000.0, 0.0),
    "h2o2": (1.0, -20.0, 0.0, -800.0, 0.0),
    "nacl": (0.0, 0.5, 0.0, -100.0, 0.0),
    "calcite": (8.0, -40.0, -0.02, 2500.0, -5.0e4),
    "halite": (0.0, 1.6, 0.0, 0.0, 0.0),
    "co2g": (3.0, -12.0, 0.0, 700.0, 0.0),
    "mg": (0.0, 2.0, 0.0, 0.0, 0.0),
}


def val(c, t):
    tk = t + 273.15
    return c[0] * math.log(tk) + c[1] + c[2] * tk + c[3] / tk + c[4] / tk ** 2


def grid_lines(key, nodata=()):
    vs = ["No_Data" if i in nodata else "%10.4f" % val(CURVES[key], t) for i, t in enumerate(GRID)]
    out = ["*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:"]
    for i in (0, 4):
        out.append("     " + "".join(v.rjust(10) for v in vs[i:i + 4]))
    return out


def pair(coef, name):
    return " " + ("%10.4f" % coef) + "  " + name.ljust(20) + "  "


def reaction(pairs):
    out = ["     %d species in aqueous dissociation reaction:" % len(pairs)]
    for i in range(0, len(pairs), 2):
        out.append("".join(pair(c, n) for c, n in pairs[i:i + 2]).rstrip())
    return out


def elements(els):
    out = ["     %d element(s):" % len(els)]
    out.append("      " + "   ".join("%8.4f %-2s" % (n, e) for n, e in els))
    return out


def entry(name, charge=None, vol=None, els=(), pairs=None, key=None, nodata=()):
    out = [name, "    sp.type =  aqueous", "*   a comment line inside an entry"]
    if charge is not None:
        out.append("     charge  =   %.1f" % charge)
    if vol is not None:
        out.append("     V0PrTr  =   %.3f cm**3/mol" % vol)
    if els:
        out += elements(els)
    if pairs:
        out += reaction(pairs)
        out += grid_lines(key, nodata)
    out.append(SEP)
    return out


def header(h):
    return h.ljust(16)


L = ["data0.tst: EQ3/6-layout fixture written for the reader tests", "",
     "Temperature limits (degC)", "           0.0100  300.0000", "  temperatures"]
L += ["    " + "".join("%10.4f" % t for t in GRID[0:4]), "    " + "".join("%10.4f" % t for t in GRID[4:8])]
L += [SEP, header("elements"), SEP]
for e, w in [("O", 15.9994), ("H", 1.0079), ("C", 12.011), ("Ca", 40.078), ("Cl", 35.453), ("Na", 22.98977)]:
    L.append("%-8s %10.5f" % (e, w))
L += [SEP, header("basis species"), SEP]
L += entry("H2O", 0.0, els=[(2, "H"), (1, "O")])
L += entry("H+", 1.0, els=[(1, "H")])
L += entry("Ca++", 2.0, els=[(1, "Ca")])
L += entry("Cl-", -1.0, els=[(1, "Cl")])
L += entry("Na+", 1.0, els=[(1, "Na")])
L += entry("HCO3-", -1.0, els=[(1, "H"), (1, "C"), (3, "O")])
L += entry("O2(g)", 0.0, els=[(2, "O")])
L += [header("auxiliary basis"), SEP]
L += entry("CO2(aq)", 0.0, els=[(1, "C"), (2, "O")],
           pairs=[(-1, "CO2(aq)"), (1, "HCO3-"), (1, "H+"), (-1, "H2O")], key="co2aq")
L += entry("O2(aq)", 0.0, els=[(2, "O")], pairs=[(-1, "O2(aq)"), (1, "O2(g)")], key="o2aq")
L += entry("CO3--", -2.0, els=[(1, "C"), (3, "O")],
           pairs=[(-1, "CO3--"), (1, "CO2(aq)"), (1, "H2O"), (-2, "H+")], key="co3")
L += [header("aqueous species"), SEP]
L += entry("OH-", -1.0, els=[(1, "O"), (1, "H")], pairs=[(-1, "OH-"), (1, "H2O"), (-1, "H+")], key="oh")
L += entry("CaCO3(aq)", 0.0, els=[(1, "Ca"), (1, "C"), (3, "O")],
           pairs=[(-1, "CaCO3(aq)"), (1, "Ca++"), (1, "CO2(aq)"), (1, "H2O"), (-2, "H+")], key="caco3")
L += entry("H2O2(aq)", 0.0, els=[(2, "H"), (2, "O")], pairs=[(-1, "H2O2(aq)"), (1, "H2O"), (0.5, "O2(aq)")],
           key="h2o2")
L += entry("NaCl(aq)", 0.0, els=[(1, "Na"), (1, "Cl")], pairs=[(-1, "NaCl(aq)"), (1, "Na+"), (1, "Cl-")],
           key="nacl", nodata=(7,))
L += entry("MgCl+", 1.0, els=[(1, "Cl")], pairs=[(-1, "MgCl+"), (1, "Mg++"), (1, "Cl-")], key="mg")
L += [header("solids"), SEP]
L += entry("Calcite", vol=36.934, els=[(1, "Ca"), (1, "C"), (3, "O")],
           pairs=[(-1, "Calcite"), (1, "Ca++"), (1, "HCO3-"), (-1, "H+")], key="calcite")
L += entry("Halite", els=[(1, "Na"), (1, "Cl")], pairs=[(-1, "Halite"), (1, "Na+"), (1, "Cl-")], key="halite")
L += entry("Magnesite", vol=28.018, els=[(1, "C"), (3, "O")],
           pairs=[(-1, "Magnesite"), (1, "Mg++"), (1, "HCO3-"), (-1, "H+")], key="mg")
L += [header("liquids"), SEP]
L += entry("Water(l)", vol=18.0, els=[(2, "H"), (1, "O")], pairs=[(-1, "Water(l)"), (1, "H2O")], key="halite")
L += [header("gases"), SEP]
L += entry("CO2(g)", vol=24465.0, els=[(1, "C"), (2, "O")], pairs=[(-1, "CO2(g)"), (1, "CO2(aq)")], key="co2g")
L += [header("solid solutions"), SEP, "nothing read after this"]
open("data0.tst", "w").write("\n".join(L) + "\n")
