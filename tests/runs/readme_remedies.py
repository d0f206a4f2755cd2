#!/usr/bin/env python3
"""Runs the Python of the README's section on the plot and time-series files on the
output of a sample problem (a run directory), and checks what that section says
against the files themselves; with two more run directories, those of the radial
reactive sample as it stands and with the OUTPT record the section gives, also
what it says of the chemistry's snapshot files. Standard library only; ParaView is
tried when its pvpython is installed.
Usage: readme_remedies.py README.md RUN_DIRECTORY [CHEMISTRY_RUN PLOT_GRID_RUN]"""
import math
import os
import re
import shutil
import subprocess
import sys
from decimal import Decimal

readme, run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
chem_runs = [os.path.abspath(d) for d in sys.argv[3:5]]
with open(readme) as f:
    text = f.read()
section = text[text.index("### Opening the plot and time-series files"):]
section = section[: section.find("\n## ")] if "\n## " in section else section
blocks = re.findall(r"```python\n(.*?)```", section, re.S)
if not blocks:
    sys.exit("no Python in the README's section on the plot and time-series files")
ns = {}
for b in blocks:
    exec(b, ns)
restore_e, read_series, read_zones, paraview_copy = (
    ns["restore_e"], ns["read_series"], ns["read_zones"], ns["paraview_copy"])
os.chdir(run)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


THREE = re.compile(r"-?\d\.\d*[+-]\d{3}")


def decode(tok):
    """A number as the files write it, also with the exponent's sign in place of the E."""
    if re.fullmatch(r"\s*[+-]?\d+\s*", tok):
        return float(int(tok))
    m = re.fullmatch(r"([+-]?\d*\.\d*)(?:[Ee]([+-]\d+)|([+-]\d{3}))", tok.strip())
    if not m:
        raise ValueError(tok)
    return float(Decimal(m.group(1)).scaleb(int(m.group(2) or m.group(3))))


# Element names and z coordinates from the fixed columns of MESH.
names, zs = [], []
with open("MESH") as f:
    next(f)
    for line in f:
        if not line[:5].strip():
            break
        names.append(line[:5])
        zs.append(float(line[70:80]))
nel = len(names)

# 1. Time series: the raw files hold three-digit exponents that float() refuses;
#    read_series gives every value as the file means it.
series = {}
for name, nitems, nvalues in (("FOFT", 3, 6), ("COFT", 2, 4), ("GOFT", 1, 5)):
    with open(name) as f:
        raw = [[t for t in line.rstrip("\n").split(",")] for line in f if line.strip()]
    rows = read_series(name)
    series[name] = rows
    check(len(rows) == len(raw) and len(rows) > 0, f"{name}: {len(rows)} rows read of {len(raw)}")
    for r, (row, toks) in enumerate(zip(rows, raw)):
        check(len(row) == 2 + nitems * (1 + nvalues), f"{name} row {r + 1}: {len(row)} numbers")
        check(row[0] == r + 1, f"{name} row {r + 1}: step {row[0]}")
        want = [float(toks[0])] + [decode(t) for t in toks[1:]]
        check(row == want, f"{name} row {r + 1}: values differ from the file")
foft_three = [t for line in open("FOFT") for t in line.split(",") if THREE.fullmatch(t.strip())]
check(len(foft_three) > 0, "FOFT holds no three-digit exponent (the README says the sample shows one)")
if foft_three:
    try:
        float(foft_three[0])
        failures.append(f"float() reads {foft_three[0].strip()} (the README says it stops)")
    except ValueError:
        pass
# the FOFT items are the elements AC1 1, A11 1 and A1110, by element number
check([series["FOFT"][0][i] for i in (2, 9, 16)] == [names.index(n) + 1 for n in ("AC1 1", "A11 1", "A1110")],
      "FOFT items are not the elements of the FOFT block")
times = [row[1] for row in series["FOFT"]]
check(all(b > a for a, b in zip(times, times[1:])), "FOFT times do not increase")

# 2. Plot files: zone lines that ParaView keeps (not J = K = 1) with I*J*K rows,
#    the coordinates first, K-red last, the values as the file means them.
for path, nvar in (("flowdata.tec", 28), ("flowvector.tec", 31)):
    zones = read_zones(path)
    check(len(zones) >= 4, f"{path}: {len(zones)} zones")
    with open(path) as f:
        lines = f.read().splitlines()
    heads = [k for k, l in enumerate(lines) if l.startswith("Zone")]
    for k, h in enumerate(heads):
        i, j, kk = (int(re.search(key + r"=\s*(\d+)", lines[h]).group(1)) for key in ("I", "J", "K"))
        end = heads[k + 1] if k + 1 < len(heads) else len(lines)
        check(not (j == 1 and kk == 1), f"{path}: zone {k + 1} has J = K = 1")
        check(i * j * kk == end - h - 1 == nel, f"{path}: zone {k + 1}: I*J*K = {i * j * kk}, {end - h - 1} rows")
    for t, zone in zones.items():
        keys = list(zone)
        check(len(keys) == nvar and keys[:3] == ["X(m)", "Y(m)", "Z(m)"], f"{path}: variables {keys[:3]}...")
        check(all(len(v) == nel for v in zone.values()), f"{path} at {t} s: not one value per element")
        check(all(math.isclose(a, b, rel_tol=1e-12) for a, b in zip(zone["Z(m)"], zs)),
              f"{path} at {t} s: Z(m) is not the elements' z")
    if path == "flowdata.tec":
        check(keys[-1] == "K-red", "flowdata.tec: the last variable is not K-red")
        check(5184000.0 in zones and 0.0 < max(zones[5184000.0]["SatGas"]) < 1.0,
              "flowdata.tec: no gas saturation after 60 days")
        # every value of the last zone against the file's own text
        last = lines[heads[-1] + 1:]
        want = [[decode(t) for t in l.split()] for l in last]
        got = [[zones[max(zones)][n][r] for n in keys] for r in range(len(last))]
        check(got == want, "flowdata.tec: values differ from the file")

    # 3. The copy for ParaView: no three-digit exponent without its E, the coordinates
    #    named X, Y, Z, the same numbers.
    copy = path.replace(".tec", "_pv.tec")
    paraview_copy(path, copy)
    with open(copy) as f:
        ctext = f.read()
    check(not any(THREE.fullmatch(t) for t in ctext.split()), f"{copy}: exponents without E remain")
    check('"X"' in ctext.splitlines()[1] and '"Z"' in ctext.splitlines()[1], f"{copy}: coordinates not renamed")
    czones = read_zones(copy)
    check([list(z.values()) for z in czones.values()] == [list(z.values()) for z in zones.values()],
          f"{copy}: the numbers changed")

# 4. ParaView itself, where it is installed: the copy gives every zone with the
#    elements' z as its Z coordinate.
pv = shutil.which("pvpython")
if pv:
    script = (
        "import sys\nfrom paraview.simple import TecplotReader\nfrom paraview import servermanager as sm\n"
        "r = TecplotReader(FileNames=[sys.argv[1]]); r.UpdatePipeline(); d = sm.Fetch(r)\n"
        "b = d.GetBlock(d.GetNumberOfBlocks() - 1)\n"
        "print('RESULT', d.GetNumberOfBlocks(), b.GetNumberOfPoints(), *b.GetBounds()[4:6])\n")
    with open("pv_check.py", "w") as f:
        f.write(script)
    out = subprocess.run([pv, "pv_check.py", "flowdata_pv.tec"], capture_output=True, text=True, timeout=300).stdout
    res = [l.split()[1:] for l in out.splitlines() if l.startswith("RESULT")]
    if not res:
        failures.append("ParaView read nothing from flowdata_pv.tec")
    else:
        nb, npts, z0, z1 = int(res[0][0]), int(res[0][1]), float(res[0][2]), float(res[0][3])
        check(nb == len(read_zones("flowdata.tec")) and npts == nel, f"ParaView: {nb} zones of {npts} points")
        check(math.isclose(z0, min(zs)) and math.isclose(z1, max(zs)), f"ParaView: Z from {z0} to {z1}")
    print("ParaView", pv, "checked")
else:
    print("ParaView not installed: its check skipped")

# 5. The chemistry's snapshot files: one zone per print time with the zone line of
#    the flow's plot files; J = K = 1 without a plot grid, and the OUTPT record of
#    the README gives zones ParaView keeps, with the same numbers in them.
if chem_runs:
    plain, gridded = chem_runs
    for name in ("aqu.tec", "min.tec", "gas.tec"):
        check(name in section, f"the README's section does not name {name}")
    with open(os.path.join(plain, "MESH")) as f:
        next(f)
        xs = []
        for line in f:
            if not line[:5].strip():
                break
            xs.append(float(line[50:60]))
    for name in ("aqu.tec", "min.tec", "gas.tec"):
        zones = {}
        for label, d in (("as it stands", plain), ("with OUTPT", gridded)):
            path = os.path.join(d, name)
            with open(path) as f:
                lines = f.read().splitlines()
            heads = [k for k, l in enumerate(lines) if l.startswith("Zone")]
            check(len(heads) >= 2, f"{name} {label}: {len(heads)} zones")
            for k, h in enumerate(heads):
                i, j, kk = (int(re.search(key + r"=\s*(\d+)", lines[h]).group(1)) for key in ("I", "J", "K"))
                end = heads[k + 1] if k + 1 < len(heads) else len(lines)
                if d == plain:
                    check(j == 1 and kk == 1, f"{name} {label}: zone {k + 1} is not J = K = 1 (the README says it is)")
                else:
                    check(not (j == 1 and kk == 1), f"{name} {label}: zone {k + 1} has J = K = 1")
                check(i * j * kk == end - h - 1 == len(xs), f"{name} {label}: zone {k + 1}: I*J*K = {i * j * kk}")
            zones[label] = read_zones(path)
            for t, zone in zones[label].items():
                check(all(len(v) == len(xs) for v in zone.values()), f"{name} {label} at {t} s: not one row per block")
                check(all(math.isclose(a, b, rel_tol=1e-12) for a, b in zip(zone["X(m)"], xs)),
                      f"{name} {label} at {t} s: X(m) is not the blocks' x")
        check(zones["as it stands"] == zones["with OUTPT"], f"{name}: the plot grid changed the numbers")

for f in failures:
    print("FAILED:", f)
print(f"{'no' if not failures else len(failures)} failures")
sys.exit(1 if failures else 0)
