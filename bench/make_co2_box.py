#!/usr/bin/env python3
# Writes flow.inp of a 3-D CO2 injection into a brine-filled box (isothermal,
# 12 MPa, 45 C, 15 wt% NaCl, gravity), meshed by MESHM XYZ.
# Usage: make_co2_box.py NX NY NZ STEPS > flow.inp
# Above 100,000 elements (the capacity of the mesh generator) the mesh is written
# to the file MESH in the current directory instead, in the generator's layout.
import sys
nx, ny, nz, steps = (int(a) for a in sys.argv[1:5])
from deck_fields import box_connections, ri, rr
alph = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
def name(i, j, k):
    nkb = (nz - 1) // 35 + 1; njb = (ny - 1) // 35 + 1
    c1 = 10 + (k - 1) // 35 + nkb * ((j - 1) // 35) + nkb * njb * ((i - 1) // 99)
    return alph[c1 - 1] + alph[(k - 1) % 35] + alph[(j - 1) % 35] + str((i - 1) % 99 + 1).rjust(2)
L = [f"3-D CO2 injection into a brine box {nx} x {ny} x {nz}"]
L.append("ROCKS")
L.append("sand1" + ri(2, 5) + rr(2600) + rr(0.12) + rr(1e-13) + rr(1e-13) + rr(1e-14) + rr(2.51) + rr(920))
L.append(rr(4.5e-10) + rr(0) + rr(2.51))
L.append(ri(7, 5) + " " * 5 + rr(0.457) + rr(0.30) + rr(1.0) + rr(0.05))
L.append(ri(7, 5) + " " * 5 + rr(0.457) + rr(0.0) + rr(5.1e-5) + rr(1e7) + rr(0.999))
L.append("")
L.append("MULTI")
L.append("    3    3    3    6")
mop = ["0"] * 24; mop[15] = "4"; mop[5] = "1"   # MOP(6) = 1: a LINEQ record per solve
L.append("PARAM")
L.append(ri(8, 2) + ri(1, 2) + ri(steps, 4) + ri(0, 4) + ri(9999, 4) + "".join(mop))
L.append(rr(0) + rr(1e9) + rr(1e3) + rr(1e5) + " " * 10 + rr(9.81))
L.append(rr(1e-5) + rr(1.0))
L.append(rr(12e6, 20) + rr(0.15, 20) + rr(0.0, 20) + rr(45.0, 20))
L.append("TIMES")
L.append("    1")
L.append(rr(1e9))
DX, DY, DZ = 20.0, 20.0, 5.0
if nx * ny * nz <= 100000:
    L.append("MESHM")
    L.append("XYZ  ")
    L.append(rr(0.0))
    L.append("NX   " + ri(nx, 5) + rr(DX))
    L.append("NY   " + ri(ny, 5) + rr(DY))
    L.append("NZ   " + ri(nz, 5) + rr(DZ))
    L.append("")
    L.append("")
else:
    with open("MESH", "w") as m:
        m.write("ELEME\n")
        for i in range(1, nx + 1):
            for j in range(1, ny + 1):
                for k in range(1, nz + 1):
                    m.write(name(i, j, k) + " " * 10 + "    1" + rr(DX * DY * DZ) + rr(DX * DY if k in (1, nz) else 0.0)
                            + " " * 10 + rr((i - 0.5) * DX) + rr((j - 0.5) * DY) + rr(-(k - 0.5) * DZ) + "\n")
        m.write("     \nCONNE\n")
        m.writelines(box_connections(name, nx, ny, nz, DX, DY, DZ, 1.0))
        m.write("     \n")
# a vertical well in the middle of the box, open in the lowest quarter
L.append("GENER")
ic, jc = (nx + 1) // 2, (ny + 1) // 2
open_k = list(range(nz - max(1, nz // 4) + 1, nz + 1))
for n, k in enumerate(open_k):
    L.append(name(ic, jc, k) + "inj" + str(n + 1).rjust(2) + " " * 25 + "COM3 " + rr(2.0 / len(open_k)))
L.append("")
L.append("START")
L.append("ENDCY")
print("\n".join(L))
