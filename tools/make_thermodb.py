#!/usr/bin/env python3
"""Converts a public EQ3/6 database in the data0 layout into the own-format
thermodynamic database that runs read (data/thermok.dat).

    tools/make_thermodb.py <data0 file> <output file>

What it does (data/README.md says why):
- Primary species: the strict basis species of the data0 file, with O2(g)
  replaced by O2(aq) so that every primary species is aqueous.
- Aqueous complexes: the auxiliary basis species and the aqueous species;
  minerals: the solids and liquids; gases: the gases. Every reaction is
  rewritten as the dissociation of its species into primary species only:
  an auxiliary basis species among the products is replaced by its own
  reaction (recursively), O2(g) by O2(aq), and log K changes accordingly.
- log K on the data0 temperature grid as given (500.0000 marks a missing
  value); the log K coefficients are left 0 so that the reader fits them,
  except for CO2(g): its log K(T) coefficients and reaction volume are
  fitted to the flow's CO2 solubility (co2_pressure_fit below), so that the
  chemistry dissolves as much CO2 as the flow at storage pressures.
- Ion size a0: the HKF81 effective electrostatic radius (see ION_RADII and
  effective_radius below), not the B-dot size of the data0 file.
- Molecular weights and molar volumes from the data0 entries (where an entry
  gives no molar volume, from MOLAR_VOLUMES); gas molecular diameters from
  GAS_DIAMETERS or DEFAULT_GAS_DIAMETER.
Species whose normal name is longer than 20 characters, or that share a
normal name with an earlier species, are left out, with every reaction that
needs them; so are reactions without any log K value.
"""
import math
import os
import re
import sys

MISSING = 500.0
# A coefficient and a species name of a reaction line.
PAIR = re.compile(r"(-?\d+\.\d+)\s+(\S(?:.*?\S)?)(?=\s+-?\d+\.\d+\s|\s*$)")
NAME_LEN = 20

# Crystallographic radii r_x (angstrom) of monatomic ions, Ahrens (1952) as
# tabulated in the CRC Handbook of Chemistry and Physics and used by
# Helgeson, Kirkham and Flowers (1981); OH- 1.40 from Pauling (1960).
ION_RADII = {
    "li+": 0.68, "na+": 0.97, "k+": 1.33, "rb+": 1.47, "cs+": 1.67,
    "ag+": 1.26, "tl+": 1.47, "cu+": 0.96, "au+": 1.37,
    "be+2": 0.35, "mg+2": 0.66, "ca+2": 0.99, "sr+2": 1.12, "ba+2": 1.34,
    "ra+2": 1.43, "mn+2": 0.80, "fe+2": 0.74, "co+2": 0.72, "ni+2": 0.69,
    "cu+2": 0.72, "zn+2": 0.74, "cd+2": 0.97, "hg+2": 1.10, "pb+2": 1.20,
    "sn+2": 0.93,
    "al+3": 0.51, "fe+3": 0.64, "cr+3": 0.63, "ga+3": 0.62, "in+3": 0.81,
    "sc+3": 0.81, "y+3": 0.92, "la+3": 1.14, "ce+3": 1.07, "pr+3": 1.06,
    "nd+3": 1.04, "pm+3": 1.06, "sm+3": 1.00, "eu+3": 0.98, "gd+3": 0.97,
    "tb+3": 0.93, "dy+3": 0.92, "ho+3": 0.91, "er+3": 0.89, "tm+3": 0.87,
    "yb+3": 0.86, "lu+3": 0.85, "tl+3": 0.95, "co+3": 0.63, "mn+3": 0.66,
    "th+4": 1.02, "u+4": 0.97, "zr+4": 0.79, "hf+4": 0.78, "ce+4": 0.94,
    "sn+4": 0.71, "pb+4": 0.84,
    "f-": 1.33, "cl-": 1.81, "br-": 1.96, "i-": 2.20, "oh-": 1.40,
    "s-2": 1.84, "se-2": 1.98,
}
# Polyatomic ions without a crystallographic radius but with a published
# conventional Born coefficient omega (Shock and Helgeson 1988, 1e5 cal/mol):
# r_e = 166027 z^2 / (omega + z 0.5387e5).
BORN_OMEGA = {"hco3-": 1.2733, "co3-2": 3.3914, "so4-2": 3.1463, "hs-": 1.4410, "nh4+": 0.1502}
GAMMA_CATION = 0.94   # HKF81 charge factor of r_e = r_x + |z| Gamma (cations)
GAMMA_ANION = 0.0
# H+ has no crystallographic radius; HKF81 assign it r_e = 3.082 (the
# absolute Born coefficient 0.5387e5 cal/mol).
R_E_HPLUS = 3.082
# Smallest r_e the rule for polyatomic ions may give (the smallest radius of
# the table above).
R_E_FLOOR = 0.35

# Kinetic molecular diameters (m) of gases, Breck (1974), Zeolite Molecular
# Sieves, Table 8.14; every other gas takes the default.
GAS_DIAMETERS = {
    "he(g)": 2.60e-10, "ne(g)": 2.75e-10, "ar(g)": 3.40e-10, "kr(g)": 3.60e-10,
    "xe(g)": 3.96e-10, "h2(g)": 2.89e-10, "o2(g)": 3.46e-10, "n2(g)": 3.64e-10,
    "co(g)": 3.76e-10, "co2(g)": 3.30e-10, "ch4(g)": 3.80e-10, "h2o(g)": 2.65e-10,
    "nh3(g)": 2.60e-10, "h2s(g)": 3.60e-10, "so2(g)": 3.60e-10,
}
DEFAULT_GAS_DIAMETER = 3.50e-10

# Molar volumes (cm3/mol) of minerals whose data0 entry gives none (0 or the
# 500.000 placeholder), from their crystal structures, V = N_A a b c / Z.
MOLAR_VOLUMES = {
    # Dawsonite NaAlCO3(OH)2, Frueh and Golightly (1967), The crystal structure
    # of dawsonite: orthorhombic, a = 6.710, b = 10.411, c = 5.58 A, Z = 4,
    # 389.81 A^3 a cell: 58.69 cm3/mol (their density 2.454 g/cm3 gives
    # 143.995 / 2.454 = 58.68).
    "dawsonite": 58.69,
}


def name_conv(name):
    """The system's normal form of a species name: lower case, a run of 2 to 6
    equal charge signs from the second character on written as sign and count."""
    buf = list(name.strip().lower())
    n = len(buf)
    if n >= 2:
        for i in range(1, n):
            for sign in "+-":
                for ln in range(6, 1, -1):
                    if i + ln <= len(buf) and all(buf[i + k] == sign for k in range(ln)):
                        buf[i] = sign
                        buf[i + 1] = str(ln)
                        for k in range(2, ln):
                            buf[i + k] = " "
    return "".join(buf).rstrip()


class Species:
    def __init__(self, name, section):
        self.name = name            # as in the data0 file
        self.section = section
        self.mw = None
        self.charge = 0.0
        self.v0 = None
        self.elements = {}
        self.reaction = []          # (coefficient, name) of the data0 reaction, own entry removed
        self.own_coef = -1.0
        self.logk = None


def value_or_missing(x):
    """A log K of the data0 grid; a text such as No_Data is a missing value."""
    try:
        return float(x)
    except ValueError:
        return MISSING


def tokens(lines, i, n):
    """At least n blank-separated items from lines[i], ...; returns them and the next line."""
    toks = []
    while len(toks) < n:
        toks += lines[i].split()
        i += 1
    return toks, i


def parse_data0(path):
    lines = open(path, encoding="latin-1").read().split("\n")
    temps, bdot, species, weights = [], {}, [], {}
    i = 0
    sections = ("basis species", "auxiliary basis species", "aqueous species", "solids", "liquids", "gases",
                "solid solutions")
    section = None
    while i < len(lines):
        ln = lines[i]
        s = ln.strip()
        if s == "temperatures" and not temps:
            vals = []
            i += 1
            while len(vals) < 8:
                vals += [float(x) for x in lines[i].split()]
                i += 1
            temps = vals
            continue
        if s == "bdot parameters":
            i += 3
            while not lines[i].startswith("+"):
                parts = lines[i].split()
                bdot[parts[0]] = float(parts[1])
                i += 1
            continue
        if s == "elements" and lines[i - 1].startswith("+"):
            i += 2
            while not lines[i].startswith("+"):
                parts = lines[i].split()
                weights[parts[0]] = float(parts[1])
                i += 1
            continue
        if s in sections and lines[i - 1].startswith("+"):
            section = s
            i += 2
            continue
        if section in sections[:6] and lines[i - 1].startswith("+---") and s and not ln.startswith(" ") \
                and not s.startswith("+"):
            # The name stands in the first columns, two or more blanks before the formula.
            sp = Species(re.split(r"\s{2,}", ln.strip())[0], section)
            i += 1
            while i < len(lines) and not lines[i].startswith("+"):
                t = lines[i]
                if "mol.wt." in t and t.split("=")[1].split():
                    sp.mw = float(t.split("=")[1].split()[0])
                elif t.strip().startswith("charge"):
                    sp.charge = float(t.split("=")[1].split()[0])
                elif "V0PrTr" in t:
                    sp.v0 = float(t.split("=")[1].split()[0])
                elif "element(s):" in t:
                    n = int(t.split()[0])
                    toks, i = tokens(lines, i + 1, 2 * n)
                    for k in range(n):
                        sp.elements[toks[2 * k + 1]] = float(toks[2 * k])
                    continue
                elif "species in" in t and "reaction" in t:
                    n = int(t.split()[0])
                    # Pairs of coefficient and name; a name may hold a blank.
                    pairs = []
                    i += 1
                    while len(pairs) < n:
                        pairs += [(float(c), nm.strip()) for c, nm in PAIR.findall(lines[i])]
                        i += 1
                    own = False
                    for c, nm in pairs:
                        # The entry itself is the reactant; O2(g) of the gases
                        # also names itself as the product.
                        if nm == sp.name and c < 0 and not own:
                            sp.own_coef = c
                            own = True
                        else:
                            sp.reaction.append((c, nm))
                    continue
                elif t.startswith("**** logK grid") and sp.logk is None:
                    # The first grid of an entry; a later one is commented alternate data.
                    vals, i = tokens(lines, i + 1, 8)
                    vals = [value_or_missing(x) for x in vals]
                    sp.logk = vals
                    continue
                i += 1
            if sp.mw is None and sp.elements and all(e in weights for e in sp.elements):
                # No molecular weight given: the sum of the atomic weights.
                sp.mw = round(sum(n * weights[e] for e, n in sp.elements.items()), 3)
            species.append(sp)
            continue
        i += 1
    return temps, bdot, species


def effective_radius(nname, z, bdot_size):
    """HKF81 effective electrostatic radius r_e (angstrom) of an ion of charge z."""
    if z == 0:
        return 0.0
    if nname == "h+":
        return R_E_HPLUS
    if nname in BORN_OMEGA:
        return 166027.0 * z * z / ((BORN_OMEGA[nname] + z * 0.5387) * 1e5)
    if nname in ION_RADII:
        return ION_RADII[nname] + abs(z) * (GAMMA_CATION if z > 0 else GAMMA_ANION)
    # No crystallographic radius: take the r_e whose HKF81 ion size
    # 2 (r_e + k|z|)/(|z| + 1) equals the data0 ion size (k = 1.81 for
    # cations, 1.91 for anions).
    k = 1.81 if z > 0 else 1.91
    return max(R_E_FLOOR, bdot_size * (abs(z) + 1) / 2.0 - k * abs(z))


def fmt(x, nd=4):
    s = "%.*f" % (nd, x)
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def kfmt(x):
    """A log K value: four decimals, up to six when a substitution made more."""
    s = fmt(x, 6)
    while s.endswith("0") and len(s.split(".")[1]) > 4:
        s = s[:-1]
    return s


def num(x):
    """A coefficient with at most six decimals and no trailing zeros."""
    s = fmt(x, 6).rstrip("0")
    return s + "0" if s.endswith(".") else s


def pitzer_section(path):
    """The Pitzer parameter blocks of a data0 file, from its miscellaneous
    parameters to its elements heading, for the reader of the Pitzer section:
    the four-term temperature functions get the terms a5 = a6 = 0 of the
    six-term function."""
    lines = open(path, encoding="latin-1").read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("Miscellaneous parameters"))
    end = next(i for i, l in enumerate(lines) if i > start and l.startswith("elements"))
    out = []
    for l in lines[start:end + 1]:
        out.append(l)
        if l.strip().startswith("a4 ="):
            indent = l[:len(l) - len(l.lstrip())]
            out += [indent + "a5 = 0.", indent + "a6 = 0."]
    return out


# ---- CO2(g): log K and reaction volume fitted to the flow's solubility --------
#
# The flow dissolves CO2 by its own mutual-solubility model (a Henry constant
# with a pressure term, fugacity coefficients of the CO2-rich phase, activity
# and salting-out factors); the chemistry by the equilibrium of CO2(g) with
# CO2(aq), whose log K it corrects for pressure by a reaction volume:
#     log K(T, P) = log K(T) - dV(T) (P - Ps) / (R T ln 10),
#     log K(T) = c1 ln T + c2 + c3 T + c4/T + c5/T^2,
#     dV(T) = d1 + d2 T + d3 T^2 + d4/T + d5/T^2  (cm3/mol),
# with Ps = 1 bar up to 100 C and the water saturation pressure above, T in K.
# The public log K of CO2(g) holds at 1 bar and carries no volume, so that the
# chemistry would dissolve up to a third more CO2 than the flow at 300 bar.
#
# The targets are the flow's own solubility on a grid of T, P and NaCl,
# written by tools/co2_solubility_targets (a program that calls the flow's
# routine) into tools/co2_solubility_targets.dat; re-run it, then this
# converter, after a change of the flow's model. At each target point the log
# K that makes the chemistry dissolve what the flow dissolves follows in
# closed form: with the flow's fugacity coefficient phi and CO2 mole fraction
# y of the gas at total pressure P, the chemistry's CO2(aq) is
# m_aq = f K(CO2(g)) / K(CO2(aq)) / gamma, f = phi y P, gamma its activity
# coefficient, and its dissolved carbon m_aq + [HCO3-] with
# [HCO3-] = sqrt(K(CO2(aq)) m_aq) (charge balance with H+).
# gamma: in pure water the Drummond coefficient of the default activity model
# (at the ionic strength of H+ and HCO3-, 1 within 1e-3); in NaCl brines the
# Pitzer model's ln gamma = 2 lambda(CO2(aq)-Na+) m + 2 lambda(CO2(aq)-Cl-) m
# + zeta(CO2(aq)-Na+-Cl-) m^2 with the database's own parameters, so that the
# Pitzer database is fitted over 0-1 mol/kg NaCl (up to 150 C). In the default
# model the ionic strength that enters the Drummond coefficient follows from
# the speciation (Na+ and Cl- pair into NaCl(aq)), which has no closed form;
# its fit takes pure water, where the activity models and the flow's
# salting-out do not enter.
# c1..c5 and d1..d5 are the weighted least-squares fit of that log K, linear in
# the ten coefficients: weight 1 at 25-150 C, CO2_HOT_WEIGHT at 150-300 C (so
# that the curve stays near the flow's up to the top of the database), points
# between 99 and 109 C left out (there the flow blends two models while handing
# the chemistry the fugacity coefficient of 109 C), and the public log K at
# 25 C and 1 bar as one more point of weight CO2_ANCHOR_WEIGHT; the result must
# keep that log K within 0.01 of the public value.
CO2_TARGETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "co2_solubility_targets.dat")
CO2_FIT_RANGE = (25.0, 300.0)      # C
CO2_CORE_RANGE = (25.0, 150.0)     # C, weight 1: the range over which the solubilities must agree
CO2_HOT_WEIGHT = 0.3
CO2_ANCHOR_WEIGHT = 5.0
CO2_BLEND = (99.0, 109.0)          # C, left out
CO2_MAX_PRESSURE = 300.0           # bar
CO2_BRINES = (0.5, 1.0)            # mol/kg NaCl of the Pitzer fit
R_CM3_BAR = 0.083144 * 1000.0      # as the chemistry's pressure correction has it
MW_H2O_FLOW, MW_CO2_FLOW, MW_NACL_FLOW = 18.015268, 44.0098, 58.448


def lstsq(rows, rhs, weights):
    """Weighted linear least squares by Householder QR (columns scaled to unit
    root-mean-square first: the basis functions of T are nearly collinear)."""
    m, n = len(rows), len(rows[0])
    scale = [math.sqrt(sum(r[j] ** 2 for r in rows) / m) or 1.0 for j in range(n)]
    a = [[r[j] / scale[j] * w for j in range(n)] for r, w in zip(rows, weights)]
    b = [y * w for y, w in zip(rhs, weights)]
    for k in range(n):
        norm = math.sqrt(sum(a[i][k] ** 2 for i in range(k, m)))
        if a[k][k] > 0:
            norm = -norm
        v = [0.0] * k + [a[i][k] for i in range(k, m)]
        v[k] -= norm
        vv = sum(x * x for x in v)
        for j in range(k, n):
            s = 2.0 * sum(v[i] * a[i][j] for i in range(k, m)) / vv
            for i in range(k, m):
                a[i][j] -= s * v[i]
        s = 2.0 * sum(v[i] * b[i] for i in range(k, m)) / vv
        for i in range(k, m):
            b[i] -= s * v[i]
    x = [0.0] * n
    for i in reversed(range(n)):
        x[i] = (b[i] - sum(a[i][j] * x[j] for j in range(i + 1, n))) / a[i][i]
    return [xi / s for xi, s in zip(x, scale)]


def logk_basis(tk):
    return [math.log(tk), 1.0, tk, 1.0 / tk, 1.0 / tk ** 2]


def volume_basis(tk):
    return [1.0, tk, tk * tk, 1.0 / tk, 1.0 / tk ** 2]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def regression_logk(temps, row):
    """The five-term log K(T) the run's reader fits to a grid row (missing
    values left out)."""
    pts = [(t + 273.15, v) for t, v in zip(temps, row) if v is not None and v != MISSING]
    return lstsq([logk_basis(tk) for tk, _ in pts], [v for _, v in pts], [1.0] * len(pts))


def drummond_ln_gamma(tk, i):
    """ln of the default model's activity coefficient of CO2(aq) at ionic strength i."""
    return (-1.0312 + 0.0012806 * tk + 255.9 / tk) * i - (0.4445 - 0.001606 * tk) * i / (i + 1.0)


def pitzer_parameter(path, members, kind):
    """The six temperature coefficients a1..a6 of one Pitzer parameter of a
    data0 file (kind 'lambda' or 'zeta' of the listed species), or None."""
    lines = open(path, encoding="latin-1").read().split("\n")
    for i, l in enumerate(lines[:-1]):
        if l.split() == members and lines[i + 1].strip() == kind + ":":
            a = [0.0] * 6
            for t in lines[i + 2:i + 8]:
                m = re.match(r"\s*a([1-6])\s*=\s*(\S+)", t)
                if m:
                    a[int(m.group(1)) - 1] = float(m.group(2))
            return a
    return None


def pitzer_value(a, tk):
    """A Pitzer parameter at tk from a1..a6 (reference 298.15 K)."""
    u = [1.0, 1.0 / tk - 1.0 / 298.15, math.log(tk / 298.15), tk - 298.15, tk * tk - 298.15 ** 2,
         1.0 / tk ** 2 - 1.0 / 298.15 ** 2]
    return dot(a, u)


def pitzer_co2_salting(path):
    """ln gamma(T, m) of CO2(aq) in a NaCl brine of molality m by the Pitzer
    parameters of a data0 file; None when the file has none."""
    lam_na = pitzer_parameter(path, ["CO2(aq)", "Na+"], "lambda")
    if lam_na is None:
        return None
    lam_cl = pitzer_parameter(path, ["CO2(aq)", "Cl-"], "lambda") or [0.0] * 6
    zeta = pitzer_parameter(path, ["CO2(aq)", "Na+", "Cl-"], "zeta") or [0.0] * 6
    return lambda tk, m: (2.0 * (pitzer_value(lam_na, tk) + pitzer_value(lam_cl, tk)) * m
                          + pitzer_value(zeta, tk) * m * m)


def read_co2_targets(path):
    """Points (T, P, NaCl, XL, YG, phi, Psat) of the flow's solubility."""
    pts = []
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            pts.append(tuple(float(x) for x in line.split()))
    return pts


class Co2Point:
    """One target point: the flow's dissolved CO2 (mol/kg water) and the
    conditions under which the chemistry dissolves its own."""

    def __init__(self, t, p, nacl, xl, yg, phi, psat):
        self.t, self.p, self.nacl = t, p, nacl
        xs = nacl * MW_NACL_FLOW / (1000.0 + nacl * MW_NACL_FLOW)
        self.flow = xl / ((1.0 - xl) * (1.0 - xs)) / (MW_CO2_FLOW * 1e-3)
        nw, nc = yg / MW_H2O_FLOW, (1.0 - yg) / MW_CO2_FLOW
        self.fugacity = phi * nc / (nw + nc) * p
        self.tk = t + 273.15
        ps = 1.0 if t <= 100.0 else psat
        self.pterm = (p - ps) / R_CM3_BAR / self.tk / 2.302585

    def row(self):
        return logk_basis(self.tk) + [-v * self.pterm for v in volume_basis(self.tk)]

    def ln_gamma(self, salting, ionic):
        return salting(self.tk, self.nacl) if self.nacl > 0.0 else drummond_ln_gamma(self.tk, ionic)

    def logk_needed(self, c_aq, salting):
        """log K of CO2(g) that makes the chemistry dissolve self.flow."""
        lk_aq = dot(c_aq, logk_basis(self.tk))
        ka = 10.0 ** lk_aq
        s = (-math.sqrt(ka) + math.sqrt(ka + 4.0 * self.flow)) / 2.0   # m_aq + sqrt(ka m_aq) = flow
        m_aq = s * s
        gamma = math.exp(self.ln_gamma(salting, math.sqrt(ka * m_aq)))
        return math.log10(m_aq * gamma / self.fugacity) + lk_aq

    def chemistry(self, coef, c_aq, salting):
        """The chemistry's dissolved carbon (mol/kg water) with coef."""
        lk_aq = dot(c_aq, logk_basis(self.tk))
        ka = 10.0 ** lk_aq
        kh = 10.0 ** (dot(coef, self.row()) - lk_aq)
        i = 0.0
        for _ in range(30):
            m_aq = kh * self.fugacity / math.exp(self.ln_gamma(salting, i))
            i = math.sqrt(ka * m_aq)
        return m_aq + i


def co2_pressure_fit(temps, aq_row, gas_row, targets, salting=None):
    """log K(T) coefficients c1..c5 and reaction-volume coefficients d1..d5 of
    CO2(g), fitted in pure water and, given the Pitzer salting-out function
    salting, in the brines of CO2_BRINES; prints how far the chemistry's
    solubility stays from the flow's."""
    c_aq = regression_logk(temps, aq_row)
    brines = (0.0,) + (CO2_BRINES if salting else ())
    pts = [Co2Point(*p) for p in targets if p[1] <= CO2_MAX_PRESSURE and p[2] in brines]
    fit = [q for q in pts if CO2_FIT_RANGE[0] <= q.t <= CO2_FIT_RANGE[1] and not CO2_BLEND[0] < q.t < CO2_BLEND[1]
           and (q.nacl == 0.0 or q.t <= CO2_CORE_RANGE[1])]
    rows = [q.row() for q in fit]
    rhs = [q.logk_needed(c_aq, salting) for q in fit]
    weights = [1.0 if q.t <= CO2_CORE_RANGE[1] else CO2_HOT_WEIGHT for q in fit]
    public25 = gas_row[temps.index(25.0)]
    rows.append(logk_basis(298.15) + [0.0] * 5)
    rhs.append(public25)
    weights.append(CO2_ANCHOR_WEIGHT)
    coef = lstsq(rows, rhs, weights)
    k25 = dot(coef[:5], logk_basis(298.15))
    if abs(k25 - public25) > 0.01:
        sys.exit("CO2(g): fitted log K at 25 C is %.4f, the public value %.4f" % (k25, public25))
    print("CO2(g) fitted to the flow's solubility (NaCl %s mol/kg): log K(25 C, 1 bar) %.4f (public %.4f)"
          % (", ".join("%g" % m for m in brines), k25, public25))
    for lo, hi, what in ((CO2_CORE_RANGE[0], CO2_CORE_RANGE[1], "fitted, weight 1"),
                         (CO2_BLEND[0], CO2_BLEND[1], "left out"),
                         (CO2_CORE_RANGE[1], CO2_FIT_RANGE[1], "fitted, weight %g" % CO2_HOT_WEIGHT),
                         (min(q.t for q in pts), CO2_CORE_RANGE[0], "not fitted")):
        sel = [q for q in pts if lo <= q.t <= hi and (what == "left out") == (CO2_BLEND[0] < q.t < CO2_BLEND[1])]
        d = [(q.chemistry(coef, c_aq, salting) / q.flow - 1.0, q) for q in sel]
        lo_d, hi_d = min(d, key=lambda x: x[0]), max(d, key=lambda x: x[0])
        print("  %5.1f-%5.1f C (%s): chemistry/flow - 1 from %+.1f %% (%g C, %g bar, %g mol/kg) "
              "to %+.1f %% (%g C, %g bar, %g mol/kg)" % (lo, hi, what, 100 * lo_d[0], lo_d[1].t, lo_d[1].p,
                                                        lo_d[1].nacl, 100 * hi_d[0], hi_d[1].t, hi_d[1].p,
                                                        hi_d[1].nacl))
    return coef[:5], coef[5:]


def coef_text(x):
    return "%.12g" % x


def convert(data0, out, co2_targets=CO2_TARGETS):
    source = open(data0, encoding="latin-1").readline().strip()
    temps, bdot, species = parse_data0(data0)
    byname = {sp.name: sp for sp in species}
    strict = [sp for sp in species if sp.section == "basis species"]
    aux = {sp.name: sp for sp in species if sp.section == "auxiliary basis species"}
    o2aq = aux["O2(aq)"]
    # O2(aq) = O2(g), log K_o: O2(g) = O2(aq) - ... in log K terms.
    log_ko = o2aq.logk
    primaries = [sp if sp.name != "O2(g)" else o2aq for sp in strict]
    primary_names = {sp.name for sp in primaries}

    # Normal names; drop too long or colliding ones.
    normal, dropped, seen = {}, [], {}
    order = primaries + [sp for sp in species if sp.section != "basis species" and sp is not o2aq]
    for sp in order:
        nn = name_conv(sp.name)
        if len(nn) > NAME_LEN or name_conv(nn) != nn or "'" in nn:
            dropped.append((sp.name, "name longer than 20 characters"))
            continue
        block = {"basis species": "aq", "auxiliary basis species": "aq", "aqueous species": "aq",
                 "solids": "min", "liquids": "min"}.get(sp.section, sp.section)
        key = (nn, block)
        if key in seen:
            dropped.append((sp.name, "same normal name as " + seen[key]))
            continue
        seen[key] = sp.name
        normal[sp.name] = nn

    def expand(sp, depth=0):
        """Reaction of sp in primary species only: ({name: coef}, logk row), or None."""
        if depth > 10 or sp.logk is None:
            return None
        scale = -1.0 / sp.own_coef
        comp, logk = {}, [v if v != MISSING else None for v in sp.logk]
        logk = [None if v is None else v * scale for v in logk]
        for c, nm in sp.reaction:
            c *= scale
            if nm in primary_names:
                comp[nm] = comp.get(nm, 0.0) + c
            elif nm == "O2(g)":
                # O2(g) = O2(aq) + log K_o  ->  replace by O2(aq), log K - c log K_o
                comp["O2(aq)"] = comp.get("O2(aq)", 0.0) + c
                logk = [None if (a is None or b == MISSING) else a - c * b for a, b in zip(logk, log_ko)]
            elif nm in aux and nm in normal:
                sub = expand(aux[nm], depth + 1)
                if sub is None:
                    return None
                subc, subk = sub
                for n2, c2 in subc.items():
                    comp[n2] = comp.get(n2, 0.0) + c * c2
                logk = [None if (a is None or b is None) else a - c * b for a, b in zip(logk, subk)]
            else:
                return None
        comp = {k: v for k, v in comp.items() if abs(v) > 1e-9}
        return comp, logk

    out_lines = [
        "Thermodynamic database in the own format, converted by tools/make_thermodb.py from",
        "the public EQ3/6 database %s (Lawrence Livermore National Laboratory)," % source,
        "released under the BSD 3-Clause licence in LICENSE-eq36 beside this file.",
        "Primary species: the strict basis with O2(aq) for O2(g). Ion size a0: HKF81 effective",
        "electrostatic radius. log K on the grid below; coefficients fitted when the file is read.",
        "!end-of-header",
        "'temperature points' %d %s" % (len(temps), " ".join(fmt(t) for t in temps)),
    ]

    def a0_of(sp):
        nn = normal[sp.name]
        return effective_radius(nn, sp.charge, bdot.get(sp.name, 4.0))

    def mw_of(sp):
        return sp.mw if sp.mw is not None else 999.999

    for sp in primaries:
        if sp.name not in normal:
            continue
        out_lines.append("'%s' %s %s %s" % (normal[sp.name], fmt(a0_of(sp)), fmt(sp.charge, 1), fmt(mw_of(sp), 3)))
    out_lines.append("'null'")

    skipped_reactions = []

    def entry_lines(sp, head, record3=None):
        r = expand(sp)
        if r is None or any(n not in normal for n in r[0]):
            skipped_reactions.append((sp.name, "a reactant outside the converted basis"))
            return []
        comp, logk = r
        if all(v is None for v in logk):
            skipped_reactions.append((sp.name, "no log K value"))
            return []
        nn = normal[sp.name]
        pairs = "  ".join("%s '%s'" % (num(c), normal[n]) for n, c in comp.items())
        row = " ".join("500.0000" if v is None else kfmt(v) for v in logk)
        return ["'%s' %s %d  %s" % (nn, head, len(comp), pairs), "'%s' %s" % (nn, row),
                "'%s' %s" % (nn, record3 or "0 0 0 0 0")]

    for sec in ("auxiliary basis species", "aqueous species"):
        for sp in species:
            if sp.section != sec or sp is o2aq or sp.name not in normal:
                continue
            out_lines += entry_lines(sp, "%s %s %s" % (fmt(mw_of(sp), 3), fmt(a0_of(sp)), fmt(sp.charge, 1)))
    out_lines.append("'null'")
    for sp in species:
        if sp.section not in ("solids", "liquids") or sp.name not in normal:
            continue
        v = sp.v0 if sp.v0 is not None and sp.v0 != MISSING else 0.0
        if v == 0.0:
            v = MOLAR_VOLUMES.get(normal[sp.name], 0.0)
        out_lines += entry_lines(sp, "%s %s" % (fmt(mw_of(sp), 3), fmt(v, 3)))
    out_lines.append("'null'")
    for sp in species:
        if sp.section != "gases" or sp.name not in normal:
            continue
        d = GAS_DIAMETERS.get(normal[sp.name], DEFAULT_GAS_DIAMETER)
        record3 = None
        if sp.name == "CO2(g)":
            c, dv = co2_pressure_fit(temps, expand(byname["CO2(aq)"])[1], expand(sp)[1], read_co2_targets(co2_targets),
                                     pitzer_co2_salting(data0))
            record3 = " ".join(coef_text(x) for x in c + dv)
        out_lines += entry_lines(sp, "%s %.3e" % (fmt(mw_of(sp), 3), d), record3)
    out_lines.append("'null'")
    out_lines.append("'end'")
    if any(l.startswith("ca combinations") for l in open(data0, encoding="latin-1")):
        out_lines.append("StartPitzerParams")
        out_lines += pitzer_section(data0)
    with open(out, "w") as f:
        f.write("\n".join(out_lines) + "\n")
    return dropped, skipped_reactions


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_thermodb.py <data0 file> <output file>")
    dropped, skipped = convert(sys.argv[1], sys.argv[2])
    for n, why in dropped:
        print("left out %-24s %s" % (n, why))
    for n, why in skipped:
        print("left out %-24s %s" % (n, why))
