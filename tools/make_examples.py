#!/usr/bin/env python3
# Writes the flow.inp files of the sample problems in examples/ (fixed-column records).
import os, math
os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
def rr(v,w=10):
    d = 13 if w>=20 else (8 if w>=15 else 4)
    s=f"{v:.{d}e}"
    if len(s)>w: s=f"{v:.{d-1}e}"
    return s.rjust(w)
def ri(v,w): return str(v).rjust(w)
def lj(s,w): return s[:w].ljust(w)
def param(noite=8,kdata=1,mcyc=9999,mcypr=9999,mop=None,tstart=0,timax=0,delten=0,deltmx=0,gf=0,re1=1e-5,re2=1.0,dep=()):
    mop = mop or ['0']*24
    s="PARAM----1----*----2----*----3----*----4----*----5----*----6----*----7----*----8\n"
    s+=ri(noite,2)+ri(kdata,2)+ri(mcyc,4)+ri(0,4)+ri(mcypr,4)+"".join(mop)+"\n"
    s+=rr(tstart)+rr(timax)+rr(delten)+rr(deltmx)+" "*10+rr(gf)+"\n"
    s+=rr(re1)+rr(re2)+"\n"
    for k,v in enumerate(dep):
        s+=rr(v,20)
        if k%4==3 or k==len(dep)-1: s+="\n"
    return s
def times(t):
    s="TIMES\n"+ri(len(t),5)+"\n"
    for k,v in enumerate(t):
        s+=rr(v)
        if k%8==7 or k==len(t)-1: s+="\n"
    return s
rocks_co2 = lambda name,por,k,kz: ("ROCKS----1----*----2----*----3----*----4----*----5----*----6----*----7----*----8\n"
  + lj(name,5)+ri(2,5)+rr(2600)+rr(por)+rr(k)+rr(k)+rr(kz)+rr(2.51)+rr(920)+"\n"+rr(4.5e-10)+rr(0)+rr(2.51)+"\n"
  + ri(7,5)+" "*5+rr(0.457)+rr(0.30)+rr(1.0)+rr(0.05)+"\n"
  + ri(7,5)+" "*5+rr(0.457)+rr(0.0)+rr(5.1e-5)+rr(1e7)+rr(0.999)+"\n\n")
mop=['0']*24; mop[15]='4'
day=86400.0
# 1. radial CO2
s="Radial CO2 injection into a saline aquifer: 12 MPa, 45 C, 15 wt% NaCl\n"
s+=rocks_co2("aquif",0.12,1e-13,1e-13)
s+="MULTI\n    3    3    3    6\n"
s+=param(mop=mop,timax=100*day,delten=100,deltmx=2e5,dep=(12.0e6,0.15,0.0,45.0))
s+=times([1*day,10*day,100*day])
s+="MESHM\nRZ2D \nRADII\n    1\n"+rr(0.3)+"\nEQUID\n"+ri(1,5)+" "*5+rr(0.1)+"\nLOGAR\n"+ri(100,5)+" "*5+rr(1e2)+"\nLOGAR\n"+ri(40,5)+" "*5+rr(1e5)+"\nLAYER\n    1\n"+rr(100)+"\n\n\n"
s+="GENER\n"+"A1  1inj 1"+" "*25+"COM3 "+rr(20.0)+"\n\nSTART\nENDCY\n"
os.makedirs("radial_co2",exist_ok=True); open("radial_co2/flow.inp","w").write(s)
# 2. 2-D vertical section with gravity
NX,NZ=25,12; DX,DZ,DY=8.0,4.0,1.0
s="CO2 injection at the base of a 2-D vertical brine-filled section, with gravity\n"
s+=rocks_co2("sand1",0.2,1e-12,5e-13)
s+="MULTI\n    3    3    3    6\n"
# print level 4: the element and connection results go to the plot files
s+=param(kdata=4,mop=mop,timax=60*day,delten=10,deltmx=1e5,gf=9.81,dep=(10.0e6,0.10,0.0,40.0))
s+=times([5*day,20*day,60*day])
# plot grid of the element order (layers vary fastest): 12 x 32 points, so that every
# zone of flowdata.tec is two-dimensional
s+="OUTPT\n"+ri(1,5)+ri(NZ,5)+ri(NX+7,5)+ri(1,5)+"\n"
# time series: the injection element, the top of its column and the top of column 10;
# the connection above the injection element and the first one along the top; the source
alph="123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
def nm(i,k): return "A"+alph[k-1]+"1"+str(i).rjust(2)
s+="FOFT \n"+nm(1,NZ)+"\n"+nm(1,1)+"\n"+nm(10,1)+"\n\n"
s+="COFT \n"+nm(1,NZ-1)+nm(1,NZ)+"\n"+nm(1,1)+nm(2,1)+"\n\n"
s+="GOFT \ninj 1\n\n"
# beyond the 25 columns of 8 m, seven columns widening to 50 km carry the pressure away
far=[20.0,50.0,150.0,500.0,2000.0,1.0e4,5.0e4]
s+="MESHM\nXYZ  \n"+rr(0.0)+"\nNX   "+ri(NX,5)+rr(DX)+"".join("\nNX   "+ri(1,5)+rr(w) for w in far)+"\nNY   "+ri(1,5)+rr(DY)+"\nNZ   "+ri(NZ,5)+rr(DZ)+"\n\n\n"
s+="GENER\n"+nm(1,NZ)+"inj 1"+" "*25+"COM3 "+rr(0.01)+"\n\n"
# hydrostatic start: brine of 10 wt% NaCl near 40 C, about 1070 kg/m3
s+="INCON\n"
for i in range(1,NX+len(far)+1):
    for k in range(1,NZ+1):
        depth=(k-0.5)*DZ
        s+=nm(i,k)+" "*10+"\n"+rr(10.0e6+1070*9.81*depth,20)+rr(0.10,20)+rr(0.0,20)+rr(40.0,20)+"\n"
s+="\nSTART\nENDCY\n"
os.makedirs("co2_gravity_xyz",exist_ok=True); open("co2_gravity_xyz/flow.inp","w").write(s)
# 3. hot water injection, radial, non-isothermal
s="Hot water injection into a cool aquifer: thermal front around a well\n"
s+=("ROCKS----1----*----2----*----3----*----4----*----5----*----6----*----7----*----8\n"
    +lj("aquif",5)+ri(0,5)+rr(2650)+rr(0.2)+rr(1e-13)+rr(1e-13)+rr(1e-13)+rr(2.0)+rr(1000)+"\n\n")
s+="MULTI\n    3    4    3    6\n"
s+=param(mop=mop,timax=365*day,delten=100,deltmx=1e6,dep=(5.0e6,0.0,0.0,20.0))
s+=times([30*day,100*day,365*day])
s+="MESHM\nRZ2D \nRADII\n    1\n"+rr(0.1)+"\nLOGAR\n"+ri(80,5)+" "*5+rr(1e2)+rr(0.05)+"\nLOGAR\n"+ri(20,5)+" "*5+rr(1e4)+"\nLAYER\n    1\n"+rr(10)+"\n\n\n"
# water at 90 C: specific enthalpy 3.77e5 J/kg (steam tables)
s+="GENER\n"+"A1  1inj 1"+" "*25+"COM1 "+rr(1.0)+rr(3.77e5)+"\n\nSTART\nENDCY\n"
os.makedirs("hot_water_injection",exist_ok=True); open("hot_water_injection/flow.inp","w").write(s)

# Reactive sample problems: a horizontal 1-D column (blocks of equal length,
# unit cross-section) fed by a water injection into its first block and open
# at its far end to a fixed-state outlet element; flow.inp only, the solute.inp
# and chemical.inp beside it are written by hand.
def reactive_column(title, n, length, por, perm, darcy, temp, pres, timax, dt, prints, react, tort=1.0):
    dx = length / n
    s = title[:80] + "\n"
    s += ("ROCKS----1----*----2----*----3----*----4----*----5----*----6----*----7----*----8\n"
          + lj("sand1", 5) + ri(2, 5) + rr(2600) + rr(por) + rr(perm) + rr(perm) + rr(perm) + rr(2.5) + rr(1000) + "\n"
          + rr(0) + rr(0) + rr(2.5) + rr(tort) + "\n"
          + ri(1, 5) + " " * 5 + rr(0) + rr(0) + rr(1) + rr(1) + "\n" + ri(1, 5) + " " * 5 + rr(0) + "\n\n")
    s += "MULTI\n    3    3    3    6\n"
    s += param(timax=timax, delten=dt, deltmx=dt, re1=1e-8, dep=(pres, 0.0, 0.0, temp))
    s += "REACT----1MOPR(20)-2----*----3----*----4----*----5----*----6----*----7----*----8\n" + react.ljust(30, "0") + "\n"
    s += times(prints)
    s += "ELEME\n"
    for i in range(1, n + 1):
        s += "A" + ri(i, 4) + " " * 10 + "sand1" + rr(dx) + " " * 20 + rr((i - 0.5) * dx) + rr(0) + rr(0) + "\n"
    s += "B   1          sand1" + rr(1e50) + " " * 20 + rr(length) + rr(0) + rr(0) + "\n\nCONNE\n"
    for i in range(1, n):
        s += "A" + ri(i, 4) + "A" + ri(i + 1, 4) + " " * 15 + "    1" + rr(dx / 2) + rr(dx / 2) + rr(1.0) + rr(0) + "\n"
    s += "A" + ri(n, 4) + "B   1" + " " * 15 + "    1" + rr(dx / 2) + rr(1e-3) + rr(1.0) + rr(0) + "\n\n"
    # water of about 997 kg/m3 at the Darcy flux, at the enthalpy of liquid water near 25 C
    s += "GENER\n" + "A   1inj 1" + " " * 25 + "COM1 " + rr(darcy * 997.0) + rr(1.05e5) + "\n\n"
    s += "START\nENDCY\n"
    return s
# 4. calcite dissolution and dolomite precipitation under MgCl2 water
os.makedirs("calcite_dolomite_column", exist_ok=True)
open("calcite_dolomite_column/flow.inp", "w").write(reactive_column(
    "Calcite dissolution and dolomite precipitation in a column flushed by MgCl2 water",
    100, 0.5, 0.32, 1e-12, 3e-6, 25.0, 2e5, 21000.0, 100.0, [7000.0, 14000.0, 21000.0], "0"))
# 6. Na-K-Ca exchange flushed by CaCl2 water
os.makedirs("exchange_column", exist_ok=True)
open("exchange_column/flow.inp", "w").write(reactive_column(
    "Cation exchange column: Na and K displaced by a CaCl2 water",
    50, 0.2, 0.32, 1e-12, 1e-5, 25.0, 2e5, 60000.0, 100.0, [10000.0, 30000.0, 60000.0], "0"))
# 5. CO2 injection into a saline aquifer with carbonate and silicate minerals
yr = 3.15576e7
s = "CO2 injection into a saline aquifer with carbonate and silicate minerals\n"
s += rocks_co2("aquif", 0.2, 1e-13, 1e-13)
# NB = 8 and DIFFU: the flow's dissolved CO2 diffuses as the chemistry's
# solutes do (1e-9 m2/s in solute.inp), so that the two carry the same carbon
s += "MULTI\n    3    3    3    8\n"
s += "DIFFU\n" + rr(0.0) + rr(0.0) + "\n" + rr(0.0) + rr(0.0) + "\n" + rr(0.0) + rr(1e-9) + "\n"
# the brine holds the dissolved carbon of its water in chemical.inp, 5e-3 mol/kg of
# water, as flow CO2: X_CO2 = 0.044 kg/mol x 5e-3 mol/kg x (1 - X_NaCl) of the
# brine's water, so that the flow has the carbon that the minerals of the far
# field take up or give off
s += param(mop=mop, timax=0.5 * yr, delten=100, deltmx=1e6, dep=(12.0e6, 0.05, 2.09e-4, 50.0))
s += "REACT----1MOPR(20)-2----*----3----*----4----*----5----*----6----*----7----*----8\n" + "0" * 30 + "\n"
s += times([0.1 * yr, 0.5 * yr])
s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.3) + "\nLOGAR\n" + ri(40, 5) + " " * 5 + rr(2e2) + rr(0.5) + "\nLOGAR\n" + ri(10, 5) + " " * 5 + rr(1e5) + "\nLAYER\n    1\n" + rr(10) + "\n\n\n"
s += "GENER\n" + "A1  1inj 1" + " " * 25 + "COM3 " + rr(0.5) + "\n\nSTART\nENDCY\n"
os.makedirs("co2_saline_minerals", exist_ok=True); open("co2_saline_minerals/flow.inp", "w").write(s)
