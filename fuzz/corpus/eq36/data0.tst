data0.tst: EQ3/6-layout fixture written for the reader tests

Temperature limits (degC)
           0.0100  300.0000
  temperatures
        0.0100   25.0000   60.0000  100.0000
      150.0000  200.0000  250.0000  300.0000
+-------------------------------------------------------------------
elements        
+-------------------------------------------------------------------
O          15.99940
H           1.00790
C          12.01100
Ca         40.07800
Cl         35.45300
Na         22.98977
+-------------------------------------------------------------------
basis species   
+-------------------------------------------------------------------
H2O
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     2 element(s):
        2.0000 H      1.0000 O 
+-------------------------------------------------------------------
H+
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   1.0
     1 element(s):
        1.0000 H 
+-------------------------------------------------------------------
Ca++
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   2.0
     1 element(s):
        1.0000 Ca
+-------------------------------------------------------------------
Cl-
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   -1.0
     1 element(s):
        1.0000 Cl
+-------------------------------------------------------------------
Na+
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   1.0
     1 element(s):
        1.0000 Na
+-------------------------------------------------------------------
HCO3-
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   -1.0
     3 element(s):
        1.0000 H      1.0000 C      3.0000 O 
+-------------------------------------------------------------------
O2(g)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     1 element(s):
        2.0000 O 
+-------------------------------------------------------------------
auxiliary basis 
+-------------------------------------------------------------------
CO2(aq)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     2 element(s):
        1.0000 C      2.0000 O 
     4 species in aqueous dissociation reaction:
    -1.0000  CO2(aq)                    1.0000  HCO3-
     1.0000  H+                        -1.0000  H2O
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
       -13.6992  -15.1876  -17.2720  -19.6355
       -22.5435  -25.3900  -28.1725  -30.8920
+-------------------------------------------------------------------
O2(aq)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     1 element(s):
        2.0000 O 
     2 species in aqueous dissociation reaction:
    -1.0000  O2(aq)                     1.0000  O2(g)
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         1.7114    1.4262    1.1197    0.8638
         0.6403    0.4891    0.3870    0.3194
+-------------------------------------------------------------------
CO3--
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   -2.0
     2 element(s):
        1.0000 C      3.0000 O 
     4 species in aqueous dissociation reaction:
    -1.0000  CO3--                      1.0000  CO2(aq)
     1.0000  H2O                       -2.0000  H+
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
        12.5453   13.5221   14.8512   16.3244
        18.1082   19.8374   21.5193   23.1595
+-------------------------------------------------------------------
aqueous species 
+-------------------------------------------------------------------
OH-
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   -1.0
     2 element(s):
        1.0000 O      1.0000 H 
     3 species in aqueous dissociation reaction:
    -1.0000  OH-                        1.0000  H2O
    -1.0000  H+
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         1.9359    2.6894    3.5594    4.3490
         5.1099    5.6882    6.1338    6.4805
+-------------------------------------------------------------------
CaCO3(aq)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     3 element(s):
        1.0000 Ca     1.0000 C      3.0000 O 
     5 species in aqueous dissociation reaction:
    -1.0000  CaCO3(aq)                  1.0000  Ca++
     1.0000  CO2(aq)                    1.0000  H2O
    -2.0000  H+
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         4.5896    4.5581    4.5217    4.4803
         4.4181    4.3385    4.2392    4.1201
+-------------------------------------------------------------------
H2O2(aq)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     2 element(s):
        2.0000 H      2.0000 O 
     3 species in aqueous dissociation reaction:
    -1.0000  H2O2(aq)                   1.0000  H2O
     0.5000  O2(aq)
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
       -17.3186  -16.9856  -16.5927  -16.2219
       -15.8429  -15.5314  -15.2693  -15.0446
+-------------------------------------------------------------------
NaCl(aq)
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   0.0
     2 element(s):
        1.0000 Na     1.0000 Cl
     3 species in aqueous dissociation reaction:
    -1.0000  NaCl(aq)                   1.0000  Na+
     1.0000  Cl-
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         0.1339    0.1646    0.1998    0.2320
         0.2637    0.2887    0.3089   No_Data
+-------------------------------------------------------------------
MgCl+
    sp.type =  aqueous
*   a comment line inside an entry
     charge  =   1.0
     1 element(s):
        1.0000 Cl
     3 species in aqueous dissociation reaction:
    -1.0000  MgCl+                      1.0000  Mg++
     1.0000  Cl-
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         2.0000    2.0000    2.0000    2.0000
         2.0000    2.0000    2.0000    2.0000
+-------------------------------------------------------------------
solids          
+-------------------------------------------------------------------
Calcite
    sp.type =  aqueous
*   a comment line inside an entry
     V0PrTr  =   36.934 cm**3/mol
     3 element(s):
        1.0000 Ca     1.0000 C      3.0000 O 
     4 species in aqueous dissociation reaction:
    -1.0000  Calcite                    1.0000  Ca++
     1.0000  HCO3-                     -1.0000  H+
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         7.8993    7.4403    6.8594    6.2535
         5.5476    4.8727    4.2120    3.5558
+-------------------------------------------------------------------
Halite
    sp.type =  aqueous
*   a comment line inside an entry
     2 element(s):
        1.0000 Na     1.0000 Cl
     3 species in aqueous dissociation reaction:
    -1.0000  Halite                     1.0000  Na+
     1.0000  Cl-
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         1.6000    1.6000    1.6000    1.6000
         1.6000    1.6000    1.6000    1.6000
+-------------------------------------------------------------------
Magnesite
    sp.type =  aqueous
*   a comment line inside an entry
     V0PrTr  =   28.018 cm**3/mol
     2 element(s):
        1.0000 C      3.0000 O 
     4 species in aqueous dissociation reaction:
    -1.0000  Magnesite                  1.0000  Mg++
     1.0000  HCO3-                     -1.0000  H+
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         2.0000    2.0000    2.0000    2.0000
         2.0000    2.0000    2.0000    2.0000
+-------------------------------------------------------------------
liquids         
+-------------------------------------------------------------------
Water(l)
    sp.type =  aqueous
*   a comment line inside an entry
     V0PrTr  =   18.000 cm**3/mol
     2 element(s):
        2.0000 H      1.0000 O 
     2 species in aqueous dissociation reaction:
    -1.0000  Water(l)                   1.0000  H2O
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         1.6000    1.6000    1.6000    1.6000
         1.6000    1.6000    1.6000    1.6000
+-------------------------------------------------------------------
gases           
+-------------------------------------------------------------------
CO2(g)
    sp.type =  aqueous
*   a comment line inside an entry
     V0PrTr  =   24465.000 cm**3/mol
     2 element(s):
        1.0000 C      2.0000 O 
     2 species in aqueous dissociation reaction:
    -1.0000  CO2(g)                     1.0000  CO2(aq)
*    logK grid [0-25-60-100C @1bar; 150-200-250-300C @Psat-H2O]:
         7.3928    7.4406    7.5269    7.6419
         7.7974    7.9577    8.1177    8.2748
+-------------------------------------------------------------------
solid solutions 
+-------------------------------------------------------------------
nothing read after this
