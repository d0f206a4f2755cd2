#!/usr/bin/env python3
"""Writes own_format.dat: a small own-format database whose log K rows are
the analytic expressions of Plummer and Busenberg (1982), Geochim.
Cosmochim. Acta 46, 1011-1040, evaluated on the grid below."""
import math

GRID = [0.0, 25.0, 60.0, 100.0, 150.0, 200.0, 250.0, 300.0]


def pb(a, b, c, d, e):
    return lambda tk: a + b * tk + c / tk + d * math.log10(tk) + e / tk ** 2


K1 = pb(-356.3094, -0.06091964, 21834.37, 126.8339, -1684915.0)   # CO2(aq)+H2O = H+ + HCO3-
K2 = pb(-107.8871, -0.03252849, 5151.79, 38.92561, -563713.9)     # HCO3- = H+ + CO3-2
KH = pb(108.3865, 0.01985076, -6919.53, -40.45154, 669365.0)      # CO2(g) = CO2(aq)
KSP = pb(-171.9065, -0.077993, 2839.319, 71.595, 0.0)             # calcite = Ca+2 + CO3-2
# A synthetic five-term curve in the fitted form for oh-.
SYN = lambda tk: -20.0 * math.log(tk) + 130.0 - 0.012 * tk - 5800.0 / tk + 2.5e5 / tk ** 2


def row(f, missing=()):
    vals = []
    for i, t in enumerate(GRID):
        vals.append("500.0000" if i in missing else "%.8f" % f(t + 273.15))
    return " ".join(vals)


lines = [
    "Small own-format database for the reader tests.",
    "Rows: Plummer and Busenberg (1982) expressions on the grid.",
    "!end-of-header",
    "'temperature points' 8 " + " ".join("%.1f" % t for t in GRID),
    "'h2o'   0.00  0.00  18.015",
    "'H+'    9.00  1.00  1.0079",
    "'Ca++'  6.00  2.00  40.078",
    "'na+'   4.00  1.00  22.990",
    "'cl-'   3.00 -1.00  35.453",
    "'hco3-' 4.00 -1.00  61.017",
    "'so4-2' 4.00 -2.00  999.999",
    "'>soh'  0.00  0.00  0.0",
    "'null'",
    "# aqueous complexes: dissociation into the components",
    "'oh-'  17.007 3.50 -1.00  2  1.0 'h2o'  -1.0 'h+'",
    "'oh-'  " + row(SYN, missing=(7,)),
    "'oh-'  0 0 0 0 0",
    "'co2(aq)' 44.010 3.00 0.00  3  1.0 'h+'  1.0 'hco3-'  -1.0 'h2o'",
    "'co2(aq)' " + row(K1),
    "'co2(aq)' 0 0 0 0 0  30.0 0 0 0 0",
    "* a remark between entries",
    "'co3-2' 60.009 4.00 -2.00  2  1.0 'hco3-'  -1.0 'h+'",
    "'co3-2' " + row(lambda tk: -K2(tk)),
    "'co3-2' 0 0 0 0 0",
    "'hso4-' 97.07 4.00 -1.00  2  1.0 'h+'  1.0 'so4-2'",
    "'hso4-' 1.98 1.98 1.98 1.98 1.98 1.98 1.98 1.98",
    "'hso4-' 0 0 0 0 0",
    "",
    "'cahco3+' 101.095 4.00 1.00  2  1.0 'ca+2'  1.0 'hco3-'",
    "'cahco3+' -1.1 -1.1 -1.1 -1.1",
    "          -1.2 -1.2 -1.2 -1.2",
    "'cahco3+' 0 0 0 0 0",
    "'nacl(aq)' 999.999 3.00 0.00  2  1.0 'na+'  1.0 'cl-'",
    "'nacl(aq)' 500 500 500 500 500 500 500 500",
    "'nacl(aq)' 0.0 -0.5 0.0 0.0 0.0  1.5 0 0 0 0 ! given coefficients",
    "'null'",
    "'calcite' 100.087 36.934  3  1.0 'ca+2'  1.0 'hco3-'  -1.0 'h+'",
    "'calcite' " + row(lambda tk: KSP(tk) - K2(tk)),
    "'calcite' 0 0 0 0 0  -3.0 0 0 0 0",
    "'halite' 58.443 -27.015  2  1.0 'na+'  1.0 'cl-'",
    "'halite' 1.57 1.57 1.57 1.57 1.57 1.57 1.57 1.57",
    "'halite' 0.0 1.57 0 0 0",
    "'halite' 2 50.0 0.01 -1.0e5 0.0",
    "'halite' 5.0 -0.002",
    "'gypsum' 172.17 -74.69  3  1.0 'ca+2'  1.0 'so4-2'  2.0 'h2o'",
    "'gypsum' -4.58 -4.58 -4.58 -4.58 -4.58 -4.58 -4.58 -4.58",
    "'gypsum' 0 0 0 0 0",
    "'gypsum' 1 186.0 0.0 0.0 0.0",
    "'null'",
    "'co2(g)' 44.01 2.5e-10  3  1.0 'h+'  1.0 'hco3-'  -1.0 'h2o'",
    "'co2(g)' " + row(lambda tk: KH(tk) + K1(tk)),
    "'co2(g)' 0 0 0 0 0",
    "'null'",
    "'>soh2+' 1.0  2  1.0 '>soh'  1.0 'h+'",
    "'>soh2+' -7.29 -7.29 -7.29 -7.29 -7.29 -7.29 -7.29 -7.29",
    "'>soh2+' 0.0 -7.29 0 0 0",
    "'>so-'  -1.0  2  1.0 '>soh'  -1.0 'h+'",
    "'>so-'  8.93 8.93 8.93 8.93 8.93 8.93 8.93 8.93",
    "'>so-'  0 0 0 0 0",
    "'end'",
]
with open("own_format.dat", "w") as f:
    f.write("\n".join(lines) + "\n")
