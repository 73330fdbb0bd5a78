! The ordperm library for Fortran: an explicit interface to ordperm_, so that
! the compiler checks every call. The library takes 32-bit integers and
! single reals; a double-precision array, or integers of another kind (as
! -fdefault-integer-8 makes them), is rejected at compile time instead of
! giving a wrong order.
!
!   gfortran -c ordperm.f90          (then: use ordperm_interface)
module ordperm_interface
  use, intrinsic :: iso_c_binding, only: c_int32_t, c_float
  implicit none
  private
  public :: ordperm

  interface
    ! On return idx(1..n) lists the positions of a in ascending order of
    ! their values; n <= 0 leaves idx as it was.
    subroutine ordperm(n, a, idx) bind(C, name='ordperm_')
      import :: c_int32_t, c_float
      integer(c_int32_t), intent(in) :: n
      real(c_float), intent(in) :: a(*)
      integer(c_int32_t), intent(inout) :: idx(*)
    end subroutine ordperm
  end interface
end module ordperm_interface
