"""Fixed-width fields of the flow.inp and MESH records the benchmark inputs write."""


def rr(v, w=10):
    """A real right-aligned in w columns (four decimals, thirteen from 20 columns up)."""
    d = 13 if w >= 20 else 4
    s = f"{v:.{d}e}"
    if len(s) > w:
        s = f"{v:.{d-1}e}"
    return s.rjust(w)


def ri(v, w):
    """An integer right-aligned in w columns."""
    return str(v).rjust(w)


ALPH = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def block_name(n):
    """The name of block n (from 0): its hundreds in three base-35 digits, then its last two
    decimal digits as a right-aligned 2-column number, the form in which the source records
    of flow.inp carry an element name ("AB1 5", not "AB105")."""
    h, s = n // 100, ""
    for _ in range(3):
        s = ALPH[h % 35] + s
        h //= 35
    return s + str(n % 100).rjust(2)


def box_connections(name, nx, ny, nz, dx, dy, dz, cos_z):
    """The CONNE records of a box of nx x ny x nz blocks named name(i, j, k) (each from 1):
    every x, y and z neighbour pair with its half-distances and interface area, and for the
    z connections the gravity cosine cos_z."""
    for i in range(1, nx + 1):
        for j in range(1, ny + 1):
            for k in range(1, nz + 1):
                a = name(i, j, k)
                if i < nx:
                    yield a + name(i + 1, j, k) + " " * 19 + "1" + rr(dx / 2) + rr(dx / 2) + rr(dy * dz) + "\n"
                if j < ny:
                    yield a + name(i, j + 1, k) + " " * 19 + "2" + rr(dy / 2) + rr(dy / 2) + rr(dx * dz) + rr(0.0) + "\n"
                if k < nz:
                    yield a + name(i, j, k + 1) + " " * 19 + "3" + rr(dz / 2) + rr(dz / 2) + rr(dx * dy) + rr(cos_z) + "\n"
