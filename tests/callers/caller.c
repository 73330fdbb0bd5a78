/* A C program calling ordperm_: the worked examples, then a larger array
 * checked for order and for being a permutation. Exit status 1 on a fault. */
#include <ordperm.h>
#include <stdio.h>
#include <stdlib.h>

static int check(int32_t n, const float *a, const int32_t *expected) {
  int32_t idx[8];
  ordperm_(&n, a, idx);
  for (int32_t k = 0; k < n; ++k)
    if (idx[k] != expected[k]) {
      printf("C caller: wrong position %d\n", (int)k + 1);
      return 1;
    }
  return 0;
}

int main(void) {
  const float a1[] = {3.0f, 1.0f, 2.0f}, a2[] = {2.0f, 2.0f, 1.0f}, a3[] = {1.0f, 2.0f, 1.0f};
  const int32_t e1[] = {2, 3, 1}, e2[] = {3, 2, 1}, e3[] = {1, 3, 2};
  int faults = check(3, a1, e1) + check(3, a2, e2) + check(3, a3, e3);

  enum { N = 5000 };
  static float a[N];
  static int32_t idx[N];
  static char seen[N + 1];
  srand(1);
  for (int k = 0; k < N; ++k) a[k] = (float)(1400 + rand() % 1001) / 100.0f;
  const int32_t n = N;
  ordperm_(&n, a, idx);
  for (int k = 0; k < N; ++k) {
    if (idx[k] < 1 || idx[k] > N || seen[idx[k]]++) faults += 1;
    if (k > 0 && a[idx[k - 1] - 1] > a[idx[k] - 1]) faults += 1;
  }
  if (faults) printf("C caller: %d faults\n", faults);
  return faults ? 1 : 0;
}
