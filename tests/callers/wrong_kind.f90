! Must not compile: a double-precision array where the library takes single
! reals. Without the interface module this compiled and ordered garbage.
program wrong_kind
  use ordperm_interface, only: ordperm
  implicit none
  double precision :: a(3)
  integer :: idx(3)
  a = (/ 3.0d0, 1.0d0, 2.0d0 /)
  call ordperm(3, a, idx)
end program wrong_kind
