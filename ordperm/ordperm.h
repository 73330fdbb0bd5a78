/* ordperm: order an index array by the values it points to.
 *
 *   void ordperm_(const int32_t *n, const float *a, int32_t *idx);
 *
 * Every argument is passed by address, as Fortran passes them; Fortran
 * calls it as `call ordperm(n, a, idx)` through the interface module of
 * ordperm.f90, which makes the compiler check the kinds. On return idx(1..n) holds the 1-based
 * positions 1..n of a in an order with a(idx(1)) <= a(idx(2)) <= ... <= a(idx(n)) when a holds no
 * NaN. The order is exactly that of a selection sort that takes, at each step, the first smallest
 * remaining value and exchanges it into place: equal values need not keep their order, and a NaN
 * stays where it stands. a is not changed; with n <= 0, idx is left untouched. No state is kept
 * between calls, so calls on different arrays may run concurrently. */
#ifndef ORDPERM_H
#define ORDPERM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void ordperm_(const int32_t *n, const float *a, int32_t *idx);

#ifdef __cplusplus
}
#endif

#endif /* ORDPERM_H */
