#!/usr/bin/env python3
"""Fixtures and reference listings for the printed flow output.

Writes into OUTDIR:
  fixture_<name>.txt           the state the C++ test loads into a Run
  listing_<name>_<K>_<M>.txt   the flow.out text expected after one call of
                               the printed output with print level K and
                               diffusion option M

The listing text is composed here from the layout description of the
printed output (headings, tables, page breaks), with Python's own number
formatting standing in for the Fortran edit descriptors.

Usage: listing_reference.py OUTDIR
"""
import os
import random
import sys

FF = "\f"

# ---- Fortran-style edit descriptors -------------------------------------


def I(v, w):
    s = str(v)
    return s.rjust(w) if len(s) <= w else "*" * w


def F(v, w, d):
    s = "%.*f" % (d, v)
    if len(s) > w and s.startswith("0."):
        s = s[1:]
    elif len(s) > w and s.startswith("-0."):
        s = "-" + s[2:]
    return s.rjust(w) if len(s) <= w else "*" * w


def _exp(e):
    a = abs(e)
    sign = "-" if e < 0 else "+"
    return ("E" + sign + "%02d" % a) if a < 100 else (sign + "%03d" % a)


def ES(v, w, d):
    if v == 0.0:
        s = "0." + "0" * d + "E+00"
    else:
        m, e = ("%.*E" % (d, v)).split("E")
        s = m + _exp(int(e))
    return s.rjust(w) if len(s) <= w else "*" * w


def E(v, w, d):
    if v == 0.0:
        s = "0." + "0" * d + "E+00"
    else:
        m, e = ("%.*E" % (d - 1, abs(v))).split("E")
        digits = m.replace(".", "")
        s = ("-" if v < 0 else "") + "0." + digits + _exp(int(e) + 1)
        if len(s) == w + 1 and v < 0:
            s = "-" + s[2:]
    return s.rjust(w) if len(s) <= w else "*" * w


def A(s, w):
    """A character variable of w characters."""
    return s[:w].ljust(w)


def AR(s, w):
    """Aw edit of a text shorter than w: right-adjusted."""
    return s.rjust(w) if len(s) <= w else s[:w]


# ---- fixtures -------------------------------------------------------------


class Fx:
    def __init__(self, name, nel, ncon, nogn, nk, neq, nph, nb):
        self.name = name
        self.nel, self.ncon, self.nogn = nel, ncon, nogn
        self.nk, self.neq, self.nph, self.nb = nk, neq, nph, nb
        self.nk1 = nk + 1
        self.pw = nb + nk
        self.nsec = nph * self.pw + 2
        self.title = ""
        self.kcyc = self.iter = self.iterc = 0
        self.kon = 2
        self.sumtim = 0.0
        self.rerm = 0.0
        self.nerm = self.kerm = 0
        self.deltex = 0.0
        self.ran2 = 0
        self.plot = (0, 0, 0, 0)  # format, nx, ny, nz
        self.e1 = [""] * (nel + 1)
        self.e4 = [0.0] * (nel + 1)
        self.e7 = [0.0] * (nel + 1)
        self.xyz = [(0.0, 0.0, 0.0)] * (nel + 1)
        self.perm = [(0.0, 0.0, 0.0)] * (nel + 1)
        self.cp = [0.0] * (nel + 1)
        self.tc = [0.0] * (nel + 1)
        self.row = [0] * (nel + 1)
        self.x = {}   # (n, k) primary variable
        self.dx = {}  # (n, k) Newton increment
        self.sec = {}  # (n, p, w) word w of phase block p, state 1
        self.temp = [0.0] * (nel + 1)
        self.c1 = [0] * (ncon + 1)
        self.c2 = [0] * (ncon + 1)
        self.c9 = [""] * (ncon + 1)
        self.c10 = [""] * (ncon + 1)
        self.area = [0.0] * (ncon + 1)
        self.flow = {}  # (l, p) phase mass flow
        self.vel = {}   # (l, p) pore velocity
        self.heat = [0.0] * (ncon + 1)
        self.dif = {}   # (l, p, k) diffusive flow
        self.g4 = [""] * (nogn + 1)
        self.g5 = [""] * (nogn + 1)
        self.g9 = [0] * (nogn + 1)
        self.g12 = [0] * (nogn + 1)
        self.g13 = [0.0] * (nogn + 1)
        self.g14 = [0.0] * (nogn + 1)
        self.g8 = [0.0] * (nogn + 1)
        self.g16 = [0.0] * (nogn + 1)
        self.frac = {}  # (m, p) fractional flow
        self.extra = []  # further "i NAME INDEX VALUE" lines (selections of the time series)

    def S(self, n, p):
        return self.sec.get((n, p, 1), 0.0)

    def X(self, n, p, c):
        return self.sec.get((n, p, self.nb + c), 0.0)

    def ph(self, n, p, w):
        return self.sec.get((n, p, w), 0.0)

    def P(self, n):
        return self.x[(n, 1)] if self.kon == 2 else self.x[(n, 1)] + self.dx[(n, 1)]

    def write(self, path):
        out = []
        out.append("dim %d %d %d %d %d %d %d" % (self.nel, self.ncon, self.nogn, self.nk, self.neq, self.nph, self.nb))

        def i(name, idx, v):
            out.append("i %s %d %d" % (name, idx, v))

        def r(name, idx, v):
            out.append("r %s %d %r" % (name, idx, float(v)))

        def s(name, idx, v):
            out.append("s %s %d |%s|" % (name, idx, v))

        s("title", 0, self.title)
        for k, v in (("kcyc", self.kcyc), ("iter", self.iter), ("iterc", self.iterc), ("kon", self.kon),
                     ("nerm", self.nerm), ("kerm", self.kerm), ("ran2", self.ran2),
                     ("plotformat", self.plot[0]), ("nx", self.plot[1]), ("ny", self.plot[2]), ("nz", self.plot[3])):
            i(k, 0, v)
        for k, v in (("sumtim", self.sumtim), ("rerm", self.rerm), ("deltex", self.deltex)):
            r(k, 0, v)
        for n in range(1, self.nel + 1):
            s("e1", n, self.e1[n])
            r("e4", n, self.e4[n])
            r("e7", n, self.e7[n])
            for k in range(3):
                r("xyz%d" % (k + 1), n, self.xyz[n][k])
                r("perm%d" % (k + 1), n, self.perm[n][k])
            r("cp", n, self.cp[n])
            r("tc", n, self.tc[n])
            i("row", n, self.row[n])
            for k in range(1, self.nk1 + 1):
                r("p1", (n - 1) * self.nk1 + k, self.x[(n, k)])
                r("p2", (n - 1) * self.nk1 + k, self.dx[(n, k)])
            for (nn, p, w), v in sorted(self.sec.items()):
                if nn == n:
                    r("sec", (n - 1) * self.nsec * (self.neq + 1) + (p - 1) * self.pw + w, v)
            r("sec", (n - 1) * self.nsec * (self.neq + 1) + self.nph * self.pw + 1, self.temp[n])
        for l in range(1, self.ncon + 1):
            i("c1", l, self.c1[l])
            i("c2", l, self.c2[l])
            s("c9", l, self.c9[l])
            s("c10", l, self.c10[l])
            r("c5", l, self.area[l])
            r("c8", l, self.heat[l])
            for p in range(1, self.nph + 1):
                r("compo", (l - 1) * self.nph + p, self.flow.get((l, p), 0.0))
                r("porvel", (l - 1) * self.nph + p, self.vel.get((l, p), 0.0))
                for k in range(1, self.nk + 1):
                    r("fmoldif", ((l - 1) * self.nph + p - 1) * self.nk + k, self.dif.get((l, p, k), 0.0))
        for m in range(1, self.nogn + 1):
            s("g4", m, self.g4[m])
            s("g5", m, self.g5[m])
            i("g9", m, self.g9[m])
            i("g12", m, self.g12[m])
            for k in ("g13", "g14", "g8", "g16"):
                r(k, m, getattr(self, k)[m])
            r("g26a", m, self.frac.get((m, 1), 0.0))
            r("g26b", m, self.frac.get((m, 2), 0.0))
        out += self.extra
        with open(path, "w") as f:
            f.write("\n".join(out) + "\n")


def fill_elements(fx, rnd, dry=(), hot=()):
    for n in range(1, fx.nel + 1):
        fx.e1[n] = "%s%s%3d" % ("ABCDEFGH"[(n - 1) // 20], "xyz"[n % 3], n)
        fx.e4[n] = rnd.uniform(0.05, 0.35)
        fx.e7[n] = rnd.uniform(0.5, 2.0)
        fx.xyz[n] = (10.0 * n + rnd.uniform(-2, 2), rnd.uniform(-5, 5), -3.0 * n + rnd.uniform(-1, 1))
        fx.perm[n] = tuple(10 ** rnd.uniform(-15, -12) for _ in range(3))
        fx.cp[n] = rnd.uniform(800, 1000)
        fx.tc[n] = rnd.uniform(1.5, 3.0)
        fx.row[n] = fx.nel + 1 - n
        fx.x[(n, 1)] = rnd.uniform(1e5, 2e7)
        fx.dx[(n, 1)] = rnd.uniform(-5e3, 5e3)
        for k in range(2, fx.nk1 + 1):
            fx.x[(n, k)] = rnd.uniform(0.01, 0.9) if k < fx.nk1 else rnd.uniform(20, 90)
            fx.dx[(n, k)] = rnd.uniform(-1e-2, 1e-2)
        fx.temp[n] = 1234.5 if n in hot else rnd.uniform(20, 95)
        ss = rnd.uniform(0.0, 0.05)
        sg = 1.0 - ss if n in dry else rnd.uniform(0.0, 0.8)
        sats = {1: sg, 2: 0.0 if n in dry else 1.0 - sg - ss, 3: ss}
        for p in range(1, fx.nph + 1):
            fx.sec[(n, p, 1)] = sats[p]
            fx.sec[(n, p, 2)] = rnd.uniform(0, 1) if p < 3 else 0.0
            fx.sec[(n, p, 3)] = rnd.uniform(1e-5, 1e-3)
            fx.sec[(n, p, 4)] = rnd.uniform(100, 1200) if p < 3 else 2165.0
            fx.sec[(n, p, 5)] = rnd.uniform(1e5, 3e6)
            fx.sec[(n, p, 6)] = -rnd.uniform(1e3, 5e5)
            if p == 3:
                fx.sec[(n, p, 3)] = rnd.uniform(0.2, 1.0)  # permeability reduction factor
            tot = 0.0
            for c in range(1, fx.nk + 1):
                v = rnd.uniform(0.001, 0.3)
                fx.sec[(n, p, fx.nb + c)] = v
                tot += v


def fill_connections(fx, rnd, pairs, zero=()):
    for l, (a, b) in enumerate(pairs, start=1):
        fx.c1[l], fx.c2[l] = a, b
        fx.c9[l] = fx.e1[a] if a else "ZZ999"
        fx.c10[l] = fx.e1[b] if b else "ZZ998"
        fx.area[l] = rnd.uniform(1.0, 100.0)
        fx.heat[l] = 0.0 if l in zero else rnd.uniform(-1e4, 1e4)
        for p in range(1, fx.nph):
            fx.flow[(l, p)] = 0.0 if l in zero else rnd.uniform(-1e-2, 1e-2)
            fx.vel[(l, p)] = rnd.uniform(-1e-5, 1e-5)
        for p in range(1, fx.nph + 1):
            for k in range(1, fx.nk + 1):
                fx.dif[(l, p, k)] = rnd.uniform(-1e-7, 1e-7)


def fill_sources(fx, rnd, layout):
    """layout: one tuple per source, (element index, source name, type index, rate sign, PI, fg, fa)."""
    for m, (n, name, typ, sign, pi, fg, fa) in enumerate(layout, start=1):
        fx.g4[m] = fx.e1[n] if n else "QQ999"
        fx.g5[m] = name
        fx.g9[m] = n
        fx.g12[m] = typ
        fx.g13[m] = pi
        fx.g14[m] = rnd.uniform(1e6, 1e7)
        fx.g8[m] = rnd.uniform(1e5, 2e6)
        fx.g16[m] = sign * rnd.uniform(0.1, 5.0)
        fx.frac[(m, 1)] = fg
        fx.frac[(m, 2)] = fa


def base_fixture():
    rnd = random.Random(11)
    fx = Fx("base", 5, 6, 12, 3, 4, 3, 8)
    fx.title = "Layered brine-CO2 test problem"
    fx.kcyc, fx.iter, fx.iterc, fx.kon = 17, 3, 58, 2
    fx.sumtim, fx.rerm, fx.nerm, fx.kerm, fx.deltex = 8.64e6 * 1.2345, 3.21e-6, 4, 2, 4.5e4
    fx.plot = (1, 5, 1, 1)
    fill_elements(fx, rnd, dry=(3,), hot=(5,))
    fill_connections(fx, rnd, [(1, 2), (2, 3), (3, 4), (4, 0), (4, 5), (1, 3)], zero=(3,))
    d = fx.nk1 + 1
    fill_sources(fx, rnd, [
        (1, "INJ 1", 2, 1, 0.0, 0.0, 0.0),      # NaCl injection
        (1, "INJ 2", 3, 1, 0.0, 0.0, 0.0),      # CO2 injection
        (2, "WAT 1", 1, 1, 0.0, 0.0, 0.0),      # water injection
        (2, "WEL 1", d, -1, 4e-12, 0.3, 0.7),   # three layers of one deliverability well
        (3, "WEL 1", d, -1, 0.0, 0.6, 0.2),
        (4, "WEL 1", d, -1, 5e-12, 0.1, 0.9),
        (0, "LOST1", 1, -1, 0.0, 0.5, 0.5),     # element not in the mesh
        (5, "WEL 2", d, -1, 3e-12, 0.4, 0.6),   # a single deliverability source
        (5, "PRO 1", 1, -1, 0.0, 0.0, 0.0),     # producer without fractional flows
        (3, "HT  1", d + 1, 1, 0.0, 0.0, 0.0),  # heat
        (4, "WEL 3", d, -1, 2e-12, 0.2, 0.8),   # two layers, the last sources of the list
        (5, "WEL 3", d, -1, 2e-12, 0.5, 0.5),
    ])
    return fx


def alt_fixture():
    rnd = random.Random(23)
    fx = Fx("alt", 4, 3, 4, 2, 3, 3, 6)
    fx.title = "Two-component variant with permeability modifiers and an unconverged state"
    fx.kcyc, fx.iter, fx.iterc, fx.kon = 12345, 8, 99999, 1
    fx.sumtim, fx.rerm, fx.nerm, fx.kerm, fx.deltex = 3.15576e7, 2.5e-2, 3, 1, 1.0e3
    fx.ran2 = 1
    fx.plot = (0, 4, 1, 1)
    fill_elements(fx, rnd, dry=(2,))
    fill_connections(fx, rnd, [(1, 2), (2, 3), (3, 4)])
    d = fx.nk1 + 1
    fill_sources(fx, rnd, [
        (1, "INJ 1", 2, 1, 0.0, 0.0, 0.0),
        (2, "WEL 1", d, -1, 1e-12, 0.3, 0.7),
        (3, "WEL 1", d, -1, 1e-12, 0.4, 0.1),
        (4, "PRO 1", 1, -1, 0.0, 0.2, 0.8),
    ])
    return fx


def big_fixture():
    rnd = random.Random(37)
    nel = 100
    pairs = [(1, k) for k in range(2, 16)]  # element 1 has 14 connections
    pairs += [(k, k + 1) for k in range(15, nel)]
    pairs[9] = (10, 0)
    pairs[52] = (0, 60)
    fx = Fx("big", nel, len(pairs), 60, 3, 4, 3, 8)
    fx.title = "Page-break test: " + "x" * 63
    fx.kcyc, fx.iter, fx.iterc, fx.kon = 421, 2, 900, 2
    fx.sumtim, fx.rerm, fx.nerm, fx.kerm, fx.deltex = 1.0e9, 1.0e-7, 77, 3, 2.0e6
    fx.plot = (0, nel, 1, 1)
    fill_elements(fx, rnd)
    fill_connections(fx, rnd, pairs)
    d = fx.nk1 + 1
    layout = []
    for m in range(1, 61):
        n = 0 if m in (20, 54) else m
        layout.append((n, "W%4d" % ((m + 1) // 2), d, -1, 1e-12, rnd.uniform(0, 1), rnd.uniform(0, 1)))
    fill_sources(fx, rnd, layout)
    return fx


def series_fixture():
    """Selections of the time-series files: FOFT names of which the second is
    not in the mesh, COFT entries with one unknown and one without gas flow,
    and all of 120 sources (some without a known element, two in one element)."""
    rnd = random.Random(41)
    fx = Fx("series", 6, 4, 120, 3, 4, 3, 8)
    fx.title = "Time series"
    fill_elements(fx, rnd)
    fill_connections(fx, rnd, [(1, 2), (2, 3), (3, 4), (5, 6)])
    fx.flow[(3, 1)] = 0.0
    layout = []
    for m in range(1, 121):
        n = 0 if m in (7, 50, 111) else (m - 1) % 6 + 1
        fg, fa = (0.0, 0.0) if m == 9 else (rnd.uniform(0, 1), rnd.uniform(0, 1))
        layout.append((n, "S%4d" % m, fx.nk1 + 1, -1, 1e-12, fg, fa))
    fill_sources(fx, rnd, layout)
    fx.foft = [4, 0, 2]
    fx.coft = [2, 0, 3]
    sel = [("nfoft", 0, 3), ("nfoft_found", 0, 2), ("ngoft", 0, -1), ("ngoft_found", 0, -1),
           ("ncoft", 0, 3), ("ncoft_found", 0, 2)]
    sel += [("foft_index", k, v) for k, v in enumerate(fx.foft, start=1)]
    sel += [("coft_index", k, v) for k, v in enumerate(fx.coft, start=1)]
    fx.extra = ["i %s %d %d" % t for t in sel]
    return fx


def no_source_fixture():
    fx = base_fixture()
    fx.name = "nosrc"
    fx.nogn = 0
    return fx


def fixtures():
    return {f.name: f for f in (base_fixture(), alt_fixture(), big_fixture(), series_fixture(), no_source_fixture())}


# ---- the listing ------------------------------------------------------------


def separator():
    return [" " + "@" * 131, " "]


def time_block(fx):
    return [FF, " " * 10 + A(fx.title, 80), "",
            " " * 80 + "KCYC =" + I(fx.kcyc, 5) + "  -  ITER =" + I(fx.iter, 5) + "  -  TIME =" + ES(fx.sumtim, 12, 5)]


def element_heads(fx):
    h = (" ELEM.  INDEX   P" + " " * 9 + "T" + " " * 7 + "SG" + " " * 10 + "SS" + " " * 9 + "XNACL" + " " * 7 +
         "YH2OG" + " " * 7 + "XCO2aq" + " " * 7 + "PCAP" + " " * 7 + "k-red.")
    if fx.ran2 == 0:
        h += " " * 6 + "DG" + " " * 7 + "DL"
        u = " " * 14 + "(Pa)" + " " * 4 + "(deg-C)" + " " * 64 + "(Pa)" + " " * 16 + "(kg/m3)" + " " * 4 + "(kg/m3)"
    else:
        h += " " * 5 + "DG" + " " * 4 + "PER.MOD."
        u = " " * 14 + "(Pa)" + " " * 4 + "(deg.C)" + " " * 64 + "(Pa)" + " " * 15 + "(kg/m3)"
    return [h, u]


def connection_heads():
    return [" ELEM1  ELEM2  INDEX   FLOH" + " " * 6 + "FLOH/FLOF" + " " * 7 + "FLOF" + " " * 7 + "FLO(NaCl)" + " " * 4 +
            "FLO(CO2)     " + "FLO(GAS)     FLO(aq.)     VEL(GAS)    VEL(LIQ.)",
            " " * 22 + "(W)" + " " * 8 + "(J/kg)" + " " * 8 + "(kg/s)" + " " * 7 + "(kg/s)" + " " * 7 + "(kg/s)" +
            " " * 7 + "(kg/s)" + " " * 7 + "(kg/s)       (m/s)" + " " * 7 + "(m/s)"]


def primary_heads():
    return [" ELEM.  INDEX   X2" + " " * 10 + "X3" + " " * 10 + "DX1" + " " * 9 + "DX2" + " " * 9 + "DX3" + " " * 9 +
            "DX4" + " " * 8 + "K(GAS)      K(LIQ.)" + " " * 4 + "VIS(GAS)    VIS(LIQ.)",
            " " * 111 + "(Pa s)      (Pa s)"]


def source_heads():
    return [" ELEMENT SOURCE INDEX      GENERATION RATE" + "     ENTHALPY     FF(NaCl)     FF(CO2)" +
            "      FF(GAS)      FF(aq.)       P(WB)",
            " " * 29 + "(kg/s) OR (W)      (J/kg)" + " " * 59 + "(Pa)"]


def upstream_flow(fx, l, c):
    tot = 0.0
    for p in (1, 2):
        q = fx.flow.get((l, p), 0.0)
        up = fx.c2[l] if q > 0 else fx.c1[l]
        tot += q * fx.X(up, p, c)
    return tot


def diffusion(fx, mop24):
    out = [FF, " " * 10 + A(fx.title, 80), "",
           " " * 80 + "KCYC =" + I(fx.kcyc, 7) + "  - ITER =" + I(fx.iter, 5) + "  -  TIME =" + ES(fx.sumtim, 12, 5),
           " MASS FLOW RATES (KG/S) FROM DIFFUSION", ""]
    if mop24 not in (0, 1):
        return out
    sub = ["-1-", "-2-", "-3-", "-4-", "-5-"]
    if mop24 == 1:
        cols = [(p, k) for p in range(1, fx.nph + 1) for k in range(1, fx.nk + 1)]
        labels = [(sub[p - 1], sub[k - 1]) for p, k in cols]
    else:
        cols = [(2, k) for k in range(1, fx.nk + 1)]
        labels = [("all", sub[k - 1]) for _, k in cols]
    assert len(cols) <= 10
    heads = [" ELEM1 ELEM2" + "  PHASE COMP" * len(cols),
             " " * 12 + "".join("   " + a + "  " + b + " " for a, b in labels), ""]
    out += heads
    for l in range(1, fx.ncon + 1):
        if l % 57 == 53:
            out += [FF] + heads
        if fx.c1[l] == 0 or fx.c2[l] == 0:
            continue
        out.append(" " + A(fx.e1[fx.c1[l]], 5) + " " + A(fx.e1[fx.c2[l]], 5) +
                   "".join(" " + ES(fx.dif[(l, p, k)], 12, 5) for p, k in cols))
    out.append(" " + "@" * 131)
    return out


def listing(fx, kdata, mop24):
    L = kdata % 10
    out = []
    dxm = [max(abs(fx.dx[(n, k)]) for n in range(1, fx.nel + 1)) for k in range(1, fx.nk1 + 1)]
    diff_on = fx.nk != 1 and fx.nb >= 8
    if L < 4:
        out += [FF, " " + A(fx.title, 80), "",
                " " * 10 + "OUTPUT DATA AFTER (" + I(fx.kcyc, 4) + "," + I(fx.iter, 3) + ")-" + I(fx.kon, 1) +
                "-TIME STEPS" + " " * 52 + "THE TIME IS " + ES(fx.sumtim / 86400, 12, 5) + " DAYS"]
        out += separator()
        out.append("  TOTAL TIME     KCYC   ITER  ITERC   KON        DX1M" + " " * 9 + "DX2M" + " " * 9 + "DX3M" +
                   " " * 10 + "MAX. RES." + " " * 6 + "NER    KER        DELTEX")
        out.append(" " + ES(fx.sumtim, 12, 5) + I(fx.kcyc, 7) + I(fx.iter, 7) + I(fx.iterc, 7) + I(fx.kon, 6) +
                   " " * 5 + E(dxm[0], 13, 5) + E(dxm[1], 13, 5) + E(dxm[2], 13, 5) + "  " + E(fx.rerm, 13, 5) +
                   " " * 4 + I(fx.nerm, 4) + I(fx.kerm, 6) + " " * 5 + E(fx.deltex, 13, 5))
        out += separator()
        out += element_heads(fx) + [""]
        for n in range(1, fx.nel + 1):
            if n % 57 == 45:
                out += [FF] + element_heads(fx)
            sl = fx.S(n, 2)
            row = (" " + A(fx.e1[n], 5) + I(n, 6) + " " + E(fx.P(n), 11, 5) + " " + F(fx.temp[n], 6, 2) +
                   " " + E(fx.S(n, 1), 11, 5) + " " + E(fx.S(n, 3), 11, 5) +
                   " " + E(fx.X(n, 2, 2) if sl > 0 else 0.0, 11, 5) +
                   " " + E(fx.X(n, 1, 1) if fx.nk == 3 else 0.0, 11, 5) +
                   " " + E(fx.X(n, 2, 3) if fx.nk == 3 else 0.0, 11, 5) +
                   " " + E(fx.ph(n, 2, 6), 11, 5))
            if fx.ran2 == 0:
                row += " " + E(fx.ph(n, 3, 3), 11, 5) + F(fx.ph(n, 1, 4), 8, 2) + "  " + F(fx.ph(n, 2, 4), 8, 2)
            else:
                row += " " + E(fx.ph(n, 3, 3), 10, 4) + F(fx.ph(n, 1, 4), 8, 2) + " " + E(fx.e7[n], 10, 4)
            out.append(row)
        out += separator()
        if L >= 2:
            out += time_block(fx) + connection_heads() + [""]
            for l in range(1, fx.ncon + 1):
                if l % 57 == 54:
                    out += [FF] + connection_heads()
                if fx.c1[l] == 0 or fx.c2[l] == 0:
                    continue
                flof = sum(fx.flow.get((l, p), 0.0) for p in range(1, fx.nph))
                floh = fx.heat[l]
                out.append(AR(fx.c9[l], 6) + AR(fx.c10[l], 7) + I(l, 6) + " " + ES(floh, 12, 5) +
                           " " + ES(floh / flof if flof != 0 else 0.0, 12, 5) + " " + ES(flof, 12, 5) +
                           " " + ES(upstream_flow(fx, l, 2), 12, 5) +
                           " " + ES(upstream_flow(fx, l, 3) if fx.nk != 2 else 0.0, 12, 5) +
                           " " + ES(fx.flow[(l, 1)], 12, 5) + " " + ES(fx.flow[(l, 2)], 12, 5) +
                           " " + ES(fx.vel[(l, 1)], 12, 5) + " " + ES(fx.vel[(l, 2)], 12, 5))
            out += separator()
            if diff_on:
                out += diffusion(fx, mop24)
        if L == 3:
            out += time_block(fx) + primary_heads()
            for n in range(1, fx.nel + 1):
                if n % 57 == 54:
                    out += [FF] + primary_heads()
                vec = [0.0] * 8
                for k in range(1, fx.nk + 1):
                    vec[k] = fx.x[(n, k)]
                for k in range(1, fx.neq + 1):
                    if k + 3 <= 7:
                        vec[k + 3] = fx.dx[(n, k)]
                vals = vec[2:8] + [fx.ph(n, 1, 2), fx.ph(n, 2, 2), fx.ph(n, 1, 3), fx.ph(n, 2, 3)]
                out.append(" " + A(fx.e1[n], 5) + I(n, 6) + "".join(" " + ES(v, 12, 5) for v in vals))
            out += separator()
    elif diff_on:
        out += diffusion(fx, mop24)
    if fx.nogn == 0:
        return out
    out += time_block(fx) + source_heads() + [""]
    sums = [0.0, 0.0, 0.0, 0.0]
    for m in range(1, fx.nogn + 1):
        if m % 57 == 54:
            out += [FF] + source_heads()
        n = fx.g9[m]
        if n == 0:
            continue
        rate = fx.g16[m]
        ffn = ffc = 0.0
        row = "  " + A(fx.g4[m], 5) + "   " + A(fx.g5[m], 5) + "   " + I(m, 7) + "     " + ES(rate, 12, 5) + "  "
        if rate > 0:
            if fx.g12[m] == 2:
                ffn = 1.0
            if fx.g12[m] == 3:
                ffc = 1.0
            row += " " + ES(fx.g8[m], 12, 5) + " " + ES(ffn, 12, 5) + " " + ES(ffc, 12, 5)
        else:
            fg, fa = fx.frac[(m, 1)], fx.frac[(m, 2)]
            s = fg + fa
            if s != 0:
                ffn = (fg * fx.X(n, 1, 2) + fa * fx.X(n, 2, 2)) / s
                if fx.nk == 3:
                    ffc = (fg * fx.X(n, 1, 3) + fa * fx.X(n, 2, 3)) / s
            row += "".join(" " + ES(v, 12, 5) for v in (fx.g8[m], ffn, ffc, fg, fa))
            if fx.g12[m] == fx.nk1 + 1 and fx.g13[m] > 1e-16:
                row += " " + ES(fx.g14[m], 12, 5)
        out.append(row)
        if fx.g12[m] == fx.nk1 + 1 and fx.nogn > 1:
            prev = m > 1 and fx.g5[m - 1] == fx.g5[m]
            nxt = m < fx.nogn and fx.g5[m + 1] == fx.g5[m]
            if prev or nxt:
                sums[0] += rate
                sums[1] += rate * fx.g8[m]
                sums[2] += rate * ffn
                sums[3] += rate * ffc
                if not nxt:
                    dv = sums[0] if sums[0] != 0 else 1.0
                    # a negative total written with ES12.6 would be all asterisks: one digit fewer
                    total = ES(sums[0], 12, 5) if sums[0] < 0 else ES(sums[0], 12, 6)
                    out.append(" ***** SOURCE  <" + A(fx.g5[m], 5) + ">  ***** " + total + "   " +
                               ES(sums[1] / dv, 12, 6) + " " + ES(sums[2] / dv, 12, 6) + " " + ES(sums[3] / dv, 12, 6))
                    out.append("")
                    sums = [0.0, 0.0, 0.0, 0.0]
            else:
                sums = [0.0, 0.0, 0.0, 0.0]
    if L <= 3:
        out += separator()
    return out


CASES = ([("base", k, m) for k in (0, 1, 2, 3, 4, 14) for m in (0, 1, 2)] +
         [("alt", k, 0) for k in (1, 2, 3, 5)] +
         [("big", 3, 1), ("big", 14, 0), ("big", 2, 0)] +
         [("nosrc", 2, 0), ("nosrc", 4, 0)])


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    fx = fixtures()
    for f in fx.values():
        f.write(os.path.join(outdir, "fixture_%s.txt" % f.name))
    for name, k, m in CASES:
        lines = listing(fx[name], k, m)
        with open(os.path.join(outdir, "listing_%s_%d_%d.txt" % (name, k, m)), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
