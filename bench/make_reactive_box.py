#!/usr/bin/env python3
# Writes flow.inp, solute.inp and chemical.inp of a reactive benchmark: a
# horizontal 2-D box of NX x NY blocks of water-saturated sand (isothermal,
# 50 C, 10 MPa) holding kinetic calcite and a NaCl brine, into which a
# CO2-charged brine is injected at one corner and produced at the opposite
# one. Nine primary species, eight complexes, one kinetic mineral; the
# reactive step is non-iterative, so every step makes one transport pass and
# one chemistry pass. STEPS steps: the first of 100 s, the others of a day.
# MOPR1 selects the run mode: 1 flow (the chemistry input still read), 3 flow
# and transport, 0 flow, transport and chemistry.
# Usage: make_reactive_box.py NX NY STEPS MOPR1   (in the run directory; the
# mesh goes to the file MESH there)
import sys
nx, ny, steps, mopr1 = (int(a) for a in sys.argv[1:5])
from deck_fields import block_name, ri, rr
def name(i, j):
    return block_name((i - 1) * ny + (j - 1))
DX, DY, DZ, DT = 10.0, 10.0, 10.0, 86400.0
L = [f"Reactive benchmark: CO2-charged brine through a calcite-bearing sand, {nx} x {ny} blocks"]
L.append("ROCKS")
L.append("sand1" + ri(2, 5) + rr(2600) + rr(0.2) + rr(1e-12) + rr(1e-12) + rr(1e-12) + rr(2.5) + rr(1000))
L.append(rr(1e-9) + rr(0) + rr(2.5) + rr(1.0))
L.append(ri(1, 5) + " " * 5 + rr(0) + rr(0) + rr(1) + rr(1))
L.append(ri(1, 5) + " " * 5 + rr(0))
L.append("")
L.append("MULTI")
L.append("    3    3    3    6")
L.append("PARAM")
# MOP(16) = 8: the flow does not hold the step (it converges in one or two
# Newton iterations); with MOPR(10) = 1 below neither does the chemistry, so
# every step after the first is one day
mop = ["0"] * 24
mop[15] = "8"
L.append(ri(8, 2) + ri(1, 2) + ri(steps, 4) + ri(0, 4) + ri(9999, 4) + "".join(mop))
# prescribed steps: a first step of 100 s, then days. From the uniform start
# the first Newton iteration's residual lives on the two well blocks only,
# on which BiCGSTAB's shadow residual (the start residual) can stall the
# solve; the first step is the same in every run and cancels in the timings.
L.append(rr(0) + rr(1e12) + rr(-1.0) + rr(DT) + " " * 10 + rr(0))
L.append(rr(100.0) + rr(DT) * 7)
L.append(rr(1e-5) + rr(1.0))
# the flow carries the brine's salt: 0.5 mol NaCl per kg of water as a mass
# fraction of the liquid (a flow without salt or CO2 would also leave two of
# its three equations without any coupling to the pressure)
XS = 0.5 * 0.058443 / (1.0 + 0.5 * 0.058443)
L.append(rr(10e6, 20) + rr(XS, 20) + rr(0.0, 20) + rr(50.0, 20))
L.append("REACT")
mopr = ["0"] * 30
mopr[0] = str(mopr1)
mopr[9] = "1"   # MOPR(10)
L.append("".join(mopr))
L.append("TIMES")
L.append("    1")
L.append(rr(1e12))
with open("MESH", "w") as m:
    m.write("ELEME\n")
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            m.write(name(i, j) + " " * 10 + "    1" + rr(DX * DY * DZ) + rr(0.0) + " " * 10
                    + rr((i - 0.5) * DX) + rr((j - 0.5) * DY) + rr(-0.5 * DZ) + "\n")
    m.write("     \nCONNE\n")
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            a = name(i, j)
            if i < nx: m.write(a + name(i + 1, j) + " " * 19 + "1" + rr(DX / 2) + rr(DX / 2) + rr(DY * DZ) + "\n")
            if j < ny: m.write(a + name(i, j + 1) + " " * 19 + "2" + rr(DY / 2) + rr(DY / 2) + rr(DX * DZ) + rr(0.0) + "\n")
    m.write("     \n")
q = 0.5   # kg/s
L.append("GENER")
# brine injected: water and salt in the brine's proportion
L.append(name(1, 1) + "inj 1" + " " * 25 + "COM1 " + rr(q * (1.0 - XS)) + rr(2.1e5))
L.append(name(1, 1) + "inj 2" + " " * 25 + "COM2 " + rr(q * XS) + rr(2.1e5))
L.append(name(nx, ny) + "pro 1" + " " * 25 + "MASS " + rr(-q))
L.append("")
L.append("START")
L.append("ENDCY")
open("flow.inp", "w").write("\n".join(L) + "\n")

open("solute.inp", "w").write(f"""# reactive benchmark
#
CO2-charged brine through a calcite-bearing sand
# non-iterative coupling, solver 5
2  0  5  1  0  0  0  0  0
1.0e-4  0.0  6.0  0.0
'thermok.dat'
iter.out
aqu.tec
min.tec
gas.tec
time.tec
1.0  1.0  1.0e-9  0.0
1  1.0e-6  100  1.0e-8  1.0e-10  0.0  0.0
100000  0  0  0  0  0  0  0  5  0
# default zones
1  1  1  0  0  0  0  0  0  0
end
""")

def water(hco3, h):
    return f"""1  50.0  100.0
'h2o'       1  1.0      1.0      ' '  0.0
'h+'        4  {h}   {h}   ' '  0.0
'na+'       1  0.5      0.5      ' '  0.0
'cl-'       1  0.52     0.52     ' '  0.0
'ca+2'      1  1.0e-2   1.0e-2   ' '  0.0
'mg+2'      1  5.0e-3   5.0e-3   ' '  0.0
'k+'        1  1.0e-2   1.0e-2   ' '  0.0
'hco3-'     1  {hco3}   {hco3}   ' '  0.0
'sio2(aq)'  1  1.0e-4   1.0e-4   ' '  0.0
*
"""
open("chemical.inp", "w").write("""# reactive benchmark
CO2-charged brine and kinetic calcite
'h2o'       0
'h+'        0
'na+'       0
'cl-'       0
'ca+2'      0
'mg+2'      0
'k+'        0
'hco3-'     0
'sio2(aq)'  0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
'co2(aq)'
'co3-2'
'caco3(aq)'
'cahco3+'
'nacl(aq)'
'mghco3+'
'kcl(aq)'
*
# minerals: calcite, kinetic, dissolution and precipitation
'calcite'  1  3  0  0
1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0
1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0  1.0e-5  0
0.0  0.0  0.0
*
# gases
*
# surface complexes
*
# species with Kd and decay
*
# exchangeable cations
*
# waters: the brine of the sand, the CO2-charged brine injected
1  1
""" + water("1.0e-2", "1.0e-7") + water("0.5", "1.0e-4") + """# mineral zones
1
1
'calcite'  0.05  0
0.0  100.0  1
*
# gas zones
*
# permeability-porosity zones
*
# adsorption zones
*
# Kd zones
*
# exchange zones
*
""")
