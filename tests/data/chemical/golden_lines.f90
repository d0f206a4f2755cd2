! Writes, with gfortran, lines of the chemical.out of tests/data/chemical/chemical.inp from
! the input values and the same edit descriptors (golden_lines_gfortran.txt):
!   gfortran golden_lines.f90 -o g && ./g > golden_lines_gfortran.txt
program golden
implicit none
integer(8) :: i8
character(len=20) :: n0, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10
n0 = 'na+'
n1 = 'ca+2'
n2 = 'h+'
n3 = 'gypsum'
n4 = 'halite'
n5 = 'so4-2'
n6 = 'co2(aq)'
n7 = 'calcite'
n8 = '>so-'
n9 = 'co3-2'
n10 = '>soh'
write(*,'(5x,a30,e10.3,a,i2,a,e10.3)') 'Site density (mol_sites/m2)=  ', 2.0d-6, ' Adsorption model=', 1_8, &
  ' Constant capacitance (F/m2)=', 1.2d0
write(*,'(i5,10(f8.4,2x,a13))') 2_8, -1.0d0, n0, 1.0d0, n1
write(*,'(i5,i5)') 0_8, 2_8
write(*,'(4x,e12.4)') 1.0d-8
write(*,'(2x,i5,10(15x,a13,i5,f6.2))') 1_8, n2, 1_8, 1.0d0
write(*,'(2x,i5,10(15x,a13,i5,f6.2))') 1_8, n1, 2_8, 1.0d-3
write(*,'(4x,e12.4)') -1.0d0
write(*,'(2x,e12.4)') 2.0d-9
write(*,'(a20,4i3)') n3, 1_8, 3_8, 1_8, 0_8
write(*,'(3f10.3)') 0.5d0, 20.0d0, 60.0d0
write(*,'(e12.4,i4,6f9.3)') 1.0d-10, 1_8, 1.0d0, 1.0d0, 40.0d0, 0.0d0, 0.0d0, 0.0d0
write(*,'(4f10.4)') 5.0d0, 0.5d0, 9.0d0, -0.3d0
write(*,'(e12.4,i4,6f9.3,1x,e12.4,i3)') 1.0d-11, 2_8, 1.0d0, 1.0d0, 40.0d0, 0.0d0, 0.0d0, 0.0d0, 1.0d-5, 1_8
write(*,'(i10)') 1_8
write(*,'(9x,e14.4,f10.4,i5,4x,5(2x,a15,f10.4))') 1.0d-7, 20.0d0, 2_8, n2, 0.5d0, n1, 1.0d0
write(*,'(a20,a,i4,2x,a,i3)') n4, 'Salt mineral ', 1_8, 'isalt= ', 3_8
write(*,'(5x,a,a12,5x,a,i3,a,i3)') 'Mineral: ', n3, 'Solid solution ID:', 1_8, '   Index:', 1_8
write(*,*) '  Total number of solid solutions:', 1_8
write(*,'(a20,3(e12.5,5x))') n0, 1.0d-9, 0.0d0, 0.0d0
write(*,'(1x,a17,i3,11x,i3,10x,4f6.2)') n1, 0_8, 2_8, 0.4d0
write(*,*) 'convention index assumed= ', 1_8
write(*,'(2x,a10,2x,f8.3,2x,f5.1)') n5, 4.0d0, -2.0d0
write(*,'(a,f5.1,a,f5.1)') ' valid temperature range (deg.C.): ', 0.0d0, ' to ', 300.0d0
write(*,'(1x,a20,5es12.4)') n3, 0.0d0, -4.58d0, 0.0d0, 0.0d0, 0.0d0
write(*,'(1x,a20,5es12.4)') n6, 30.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0
write(*,'(1x,a12,2x,f10.4,2x,f10.3,1x,8f7.2)') n7, 0.036934d0, 1.849d0, 0.0d0, -1.0d0, 1.0d0, 0.0d0, 0.0d0, &
   1.0d0, 0.0d0, 0.0d0
write(*,'(1x,a12,7x,f5.1,3x,f10.3,8f7.2)') n8, -1.0d0, 8.93d0, 0.0d0, -1.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 1.0d0
write(*,'(1x,a12,f8.3,1x,f5.1,3x,f10.3,8f7.2)') n9, 4.0d0, -2.0d0, 10.329d0, 0.0d0, -1.0d0, 0.0d0, 0.0d0, 0.0d0, &
   1.0d0, 0.0d0, 0.0d0
write(*,'(1x,a20,a1,i20)') n10, ' ', 2_8
! the waters and zones
n0 = 'h2o'
n1 = 'ca+2'
n2 = ' '
n3 = 'calcite'
n4 = 'gypsum'
n5 = 'co2(g)'
n6 = 'na+'
n7 = '>soh'
write(*,'(1x,a,f8.3)') 'water temperature (C)= ', 25.0d0
write(*,'(a15,i2,4x,es11.4,4x,es11.4,2x,a20,1x,es10.3)') n0, 1_8, 1.0d0, 1.0d0, n2, 0.0d0
write(*,'(a15,i2,4x,es11.4,4x,es11.4,2x,a20,1x,es10.3)') n1, 1_8, 1.0d-3, 1.0d-3, n2, 0.0d0
write(*,'(a20,es12.5,a)') n3, 0.1d0, '    0'
write(*,'(a20,es12.5,a,es11.4,es12.5,i5)') n4, 0.0d0, '    1', 1.0d-3, 0.5d0, 0_8
write(*,'(a20,es12.5,a,es11.4,es12.5,i5)') n3, 0.1d0, '    1', 0.0d0, 10.0d0, 1_8
write(*,'(a,es12.5)') '# Sum of mineral volume fractions in zone: ', 0.1d0
write(*,'(a25,es12.5)') n5, 1.0d-2
write(*,'(i3,10x,es11.4,5x,es11.4)') 1_8, 0.0d0, 0.0d0
write(*,'(a25,5x,i3,5x,es11.4)') n7, 1_8, 1.0d0
write(*,'(1x,a15,es11.4,15x,es11.4)') n6, 0.0d0, 1.0d0
write(*,'(1x,i3,11x,5es11.4)') 1_8, 5.0d0
end program
