#!/usr/bin/env python3
# Writes flow.inp and MESH of the CO2-storage box that the OPM Flow peer runs:
# 500 m x 500 m x 100 m, porosity 0.12, 100 mD, 12 MPa and 45 C (isothermal),
# brine of 1 mol/kg NaCl, one CO2 injector of 10 kg/s at the centre of the box
# open over its lowest 25 m, open lateral boundary (elements of the outer ring
# with 1e5 times their volume), one year, time steps of at most 30 days.
# Usage: make_peer_box.py NX NY NZ [MAX_STEPS]   (writes flow.inp and MESH here)
import sys

from deck_fields import box_connections, ri as integer, rr as real

nx, ny, nz = (int(a) for a in sys.argv[1:4])
max_steps = int(sys.argv[4]) if len(sys.argv) > 4 else 9999
LX, LY, LZ = 500.0, 500.0, 100.0
dx, dy, dz = LX / nx, LY / ny, LZ / nz
YEAR = 365.0 * 86400.0
X_NACL = 58.443 / (1000.0 + 58.443)   # 1 mol NaCl per kg of water, as a mass fraction
RATE = 10.0


DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def name(i, j, k):
    # five characters: three base-36 letters of the element number's high part,
    # then its last two digits as a right-aligned 2-column number, the form in
    # which the source records of flow.inp carry an element name ("A1E 4")
    n = ((i - 1) * ny + (j - 1)) * nz + (k - 1)
    hi, lo = divmod(n, 100)
    return DIGITS[10 + hi // (36 * 36) % 26] + DIGITS[hi // 36 % 36] + DIGITS[hi % 36] + str(lo).rjust(2)


assert nx * ny * nz <= 26 * 36 * 36 * 100

with open("MESH", "w") as m:
    m.write("ELEME\n")
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            for k in range(1, nz + 1):
                ring = i in (1, nx) or j in (1, ny)
                vol = dx * dy * dz * (1e5 if ring else 1.0)
                m.write(name(i, j, k) + " " * 10 + "    1" + real(vol) + real(0.0) + " " * 10
                        + real((i - 0.5) * dx) + real((j - 0.5) * dy) + real(-(k - 0.5) * dz) + "\n")
    m.write("     \nCONNE\n")
    m.writelines(box_connections(name, nx, ny, nz, dx, dy, dz, 1.0))
    m.write("     \n")

L = [f"CO2 storage box {nx} x {ny} x {nz}: 10 kg/s for one year"]
L.append("ROCKS")
L.append("sand1" + integer(2, 5) + real(2600) + real(0.12) + real(1e-13) + real(1e-13) + real(1e-13) + real(2.51)
         + real(920))
L.append(real(4.5e-10) + real(0) + real(2.51))
# Corey curves with residual liquid 0.2 and residual gas 0.05; no capillary pressure
L.append(integer(3, 5) + " " * 5 + real(0.2) + real(0.05))
L.append(integer(1, 5) + " " * 5 + real(0.0) + real(0.0) + real(1.0))
L.append("")
L.append("MULTI")
L.append("    3    3    3    6")
mop = ["0"] * 24
mop[15] = "4"   # MOP(16): time step doubled after quick convergence
mop[5] = "1"    # MOP(6): a LINEQ record and the solve time per linear solve
mop[20] = "5"   # MOP(21): BiCGSTAB with ILU(0)
L.append("PARAM")
L.append(integer(8, 2) + integer(1, 2) + integer(max_steps, 4) + integer(0, 4) + integer(9999, 4) + "".join(mop))
L.append(real(0) + real(YEAR) + real(1e3) + real(30 * 86400.0) + " " * 10 + real(9.81))
L.append(real(1e-5) + real(1.0))
L.append(real(12e6, 20) + real(X_NACL, 20) + real(0.0, 20) + real(45.0, 20))
L.append("TIMES")
L.append("    1")
L.append(real(YEAR))
L.append("GENER")
ic, jc = (nx + 1) // 2, (ny + 1) // 2
kbot = int(round(25.0 / dz))
layers = list(range(nz - kbot + 1, nz + 1))
for n, k in enumerate(layers):
    L.append(name(ic, jc, k) + "inj" + str(n + 1).rjust(2) + " " * 25 + "COM3 " + real(RATE / len(layers)))
L.append("")
L.append("START")
L.append("ENDCY")
print("\n".join(L))
