#!/usr/bin/env python3
# Writes flow.inp, MESH, solute.inp and chemical.inp of the output benchmark: a
# 3-D box of NX x NY x NZ blocks of heterogeneous sand (isothermal, 50 C,
# 10 MPa; each block's permeability modifier in the MESH records, folded into
# its permeabilities at the start) holding kinetic calcite and a NaCl brine,
# into which a CO2-charged brine is injected at the base of one corner and
# produced at the top of the opposite one. The chemistry of
# make_reactive_box.py (nine primary species, eight complexes, non-iterative
# coupling). DAYS steps of a day after a first step of 100 s, and NPRINT print
# times spread evenly over the run: the full element, connection and source
# tables of flow.out and the chemistry's plot files at every one of them.
# Usage: make_output_box.py NX NY NZ DAYS NPRINT   (in the run directory)
import math
import random
import sys
nx, ny, nz, days, nprint = (int(a) for a in sys.argv[1:6])
from deck_fields import block_name, box_connections, ri, rr
def name(i, j, k):
    return block_name(((i - 1) * ny + (j - 1)) * nz + (k - 1))
DX, DY, DZ, DT = 10.0, 10.0, 2.0, 86400.0
L = [f"Output benchmark: CO2-charged brine through a heterogeneous calcite-bearing sand, {nx} x {ny} x {nz} blocks"]
L.append("ROCKS")
L.append("sand1" + ri(2, 5) + rr(2600) + rr(0.2) + rr(1e-12) + rr(1e-12) + rr(1e-13) + rr(2.5) + rr(1000))
L.append(rr(1e-9) + rr(0) + rr(2.5) + rr(1.0))
L.append(ri(1, 5) + " " * 5 + rr(0) + rr(0) + rr(1) + rr(1))
L.append(ri(1, 5) + " " * 5 + rr(0))
L.append("SEED " + ri(0, 5) + rr(0) + rr(0))   # modifiers given with the elements
L.append("")
L.append("MULTI")
L.append("    3    3    3    6")
L.append("PARAM")
mop = ["0"] * 24
mop[15] = "8"
L.append(ri(8, 2) + ri(3, 2) + ri(days + 1, 4) + ri(0, 4) + ri(9999, 4) + "".join(mop))
tend = 100.0 + days * DT
L.append(rr(0) + rr(tend) + rr(-1.0) + rr(DT) + " " * 10 + rr(0))
L.append(rr(100.0) + rr(DT) * 7)
L.append(rr(1e-5) + rr(1.0))
XS = 0.5 * 0.058443 / (1.0 + 0.5 * 0.058443)
L.append(rr(10e6, 20) + rr(XS, 20) + rr(0.0, 20) + rr(50.0, 20))
L.append("REACT")
mopr = ["0"] * 30
mopr[9] = "1"    # MOPR(10): the chemistry does not hold the step
mopr[14] = "1"   # MOPR(15): the modifiers folded into the permeabilities
L.append("".join(mopr))
L.append("TIMES")
L.append(ri(nprint, 5))
times = [100.0 + DT * round(days * (p + 1) / nprint) for p in range(nprint)]
for a in range(0, nprint, 8):
    L.append("".join(rr(t) for t in times[a:a + 8]))
rng = random.Random(42)
with open("MESH", "w") as m:
    m.write("ELEME\n")
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            for k in range(1, nz + 1):
                pmx = math.exp(rng.gauss(0.0, 1.0))   # log-normal, a factor e spread
                m.write(name(i, j, k) + " " * 10 + "    1" + rr(DX * DY * DZ) + rr(0.0) + rr(pmx)
                        + rr((i - 0.5) * DX) + rr((j - 0.5) * DY) + rr(-(k - 0.5) * DZ) + "\n")
    m.write("     \nCONNE\n")
    m.writelines(box_connections(name, nx, ny, nz, DX, DY, DZ, 0.0))
    m.write("     \n")
q = 0.5   # kg/s
L.append("GENER")
L.append(name(1, 1, nz) + "inj 1" + " " * 25 + "COM1 " + rr(q * (1.0 - XS)) + rr(2.1e5))
L.append(name(1, 1, nz) + "inj 2" + " " * 25 + "COM2 " + rr(q * XS) + rr(2.1e5))
L.append(name(nx, ny, 1) + "pro 1" + " " * 25 + "MASS " + rr(-q))
L.append("")
L.append("START")
L.append("ENDCY")
open("flow.inp", "w").write("\n".join(L) + "\n")

# the chemistry inputs of the 2-D reactive benchmark, written by its generator
# into a scratch directory and taken from there
import os
import subprocess
import tempfile
here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, os.path.join(here, "make_reactive_box.py"), "2", "2", "1", "0"], cwd=tmp,
                   check=True)
    for f in ("solute.inp", "chemical.inp"):
        with open(os.path.join(tmp, f)) as src, open(f, "w") as dst:
            dst.write(src.read())
