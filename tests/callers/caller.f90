! A Fortran program calling the library through its interface module with
! default integer and real arrays, as `call ordperm(n, a, idx)`. Stops with
! code 1 on a fault.
program caller
  use ordperm_interface, only: ordperm
  implicit none
  integer, parameter :: big = 5000
  real :: a(3), b(big)
  integer :: idx(3), order(big), k, untouched(2)
  logical :: seen(big)

  a = (/ 3.0, 1.0, 2.0 /)
  call ordperm(3, a, idx)
  if (any(idx /= (/ 2, 3, 1 /))) error stop 1
  a = (/ 2.0, 2.0, 1.0 /)
  call ordperm(3, a, idx)
  if (any(idx /= (/ 3, 2, 1 /))) error stop 1
  a = (/ 1.0, 2.0, 1.0 /)
  call ordperm(3, a, idx)
  if (any(idx /= (/ 1, 3, 2 /))) error stop 1
  untouched = (/ -7, -8 /)
  call ordperm(0, a, untouched)
  if (any(untouched /= (/ -7, -8 /))) error stop 1

  do k = 1, big
    b(k) = real(mod(k * 7919, 1001) + 1400) / 100.0
  end do
  call ordperm(big, b, order)
  seen = .false.
  do k = 1, big
    if (order(k) < 1 .or. order(k) > big) error stop 1
    if (seen(order(k))) error stop 1
    seen(order(k)) = .true.
    if (k > 1) then
      if (b(order(k - 1)) > b(order(k))) error stop 1
    end if
  end do
  print '(a)', 'Fortran caller: ok'
end program caller
