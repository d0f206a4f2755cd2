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
