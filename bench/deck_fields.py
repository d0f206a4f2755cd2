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
