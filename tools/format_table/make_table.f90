! Writes the reference table of edit-descriptor output used by the
! fixed-column tests: one line per (descriptor, value), the field between bars.
program make_table
  implicit none
  integer, parameter :: nv = 38, nd = 17
  character(len=24) :: lit(nv)
  double precision :: v
  character(len=12) :: desc(nd)
  character(len=80) :: f
  integer :: i, j
  integer(kind=8) :: iv(10)
  data lit / '0.0', '1.0', '-1.0', '0.5', '-0.5', '0.125', '2.5', '0.05', &
    '123.456', '-123.456', '1.0e5', '99999.5', '1.0e-5', '-1.0e-5', '3.14159265358979', &
    '1.0e100', '-1.0e100', '1.0e-100', '2.5e-310', '1.0e99', '9.99995e99', '0.09999', &
    '0.1', '0.99995', '9999.5', '10000.0', '1.0e10', '-9.9999e-1', '6.02214076e23', &
    '-0.001', '-0.0049', '0.00005', '45.5', '1.0e-99', '9.9996', '1.0e300', '-7.5e-7', '12345.678' /
  data desc / 'F10.4', 'F8.2', 'F5.2', 'F4.2', 'F3.0', 'E10.4', 'E12.5', &
    'E9.3', 'E11.4', 'ES12.5', 'ES10.3', 'G10.4', 'G12.5', 'G14.7', 'E20.13', 'F8.4', 'F10.3' /
  data iv / 0_8, 1_8, -1_8, 42_8, -12345_8, 123456_8, 9999999_8, -999999_8, 10000000_8, 400000_8 /
  open (10, file='gfortran_edits.txt', status='replace')
  do j = 1, nd
    f = '(A,1X,A,1X,"|",' // trim(desc(j)) // ',"|")'
    do i = 1, nv
      read (lit(i), *) v
      write (10, f) trim(desc(j)), trim(lit(i)), v
    end do
  end do
  do j = 1, 3
    if (j == 1) f = '(A,1X,I0,1X,"|",I5,"|")'
    if (j == 2) f = '(A,1X,I0,1X,"|",I7,"|")'
    if (j == 3) f = '(A,1X,I0,1X,"|",I3,"|")'
    do i = 1, 10
      if (j == 1) write (10, f) 'I5', iv(i), iv(i)
      if (j == 2) write (10, f) 'I7', iv(i), iv(i)
      if (j == 3) write (10, f) 'I3', iv(i), iv(i)
    end do
  end do
  close (10)
end program
