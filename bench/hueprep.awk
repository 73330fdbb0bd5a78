# hueprep's job written the way a user might do it in awk: the ten values of
# columns 164-218, valid magnitudes, colour errors up to MAXERR, then the
# averages, the centred colours with their errors in var_awk.dat, and the
# covariance matrix. Run: awk -v MAXERR=0.06 -f hueprep.awk CATALOGUE
{
  n = split(substr($0, 164, 55), v, /[ \t,]+/)
  if (v[1] == "") { for (k = 1; k < n; k++) v[k] = v[k + 1]; n-- }
  if (n < 10) exit
  read++
  if (v[1] >= 99 || v[3] >= 99 || v[5] >= 99 || v[7] >= 99 || v[9] >= 99) next
  sg = v[4] * v[4]
  e1 = sqrt(v[2] * v[2] + sg); e2 = sqrt(v[6] * v[6] + sg)
  e3 = sqrt(v[8] * v[8] + sg); e4 = sqrt(v[10] * v[10] + sg)
  if (e1 > MAXERR || e2 > MAXERR || e3 > MAXERR || e4 > MAXERR) next
  m = ++selected
  c1[m] = v[1] - v[3] - 1.32; c2[m] = v[3] - v[5] - 0.45
  c3[m] = v[3] - v[7] - 0.55; c4[m] = v[3] - v[9] - 0.59
  f1[m] = e1; f2[m] = e2; f3[m] = e3; f4[m] = e4
  s1 += c1[m]; s2 += c2[m]; s3 += c3[m]; s4 += c4[m]
}
END {
  printf "# Read %7d records from %s, selected %7d.\n", read, FILENAME, selected
  a1 = s1 / selected; a2 = s2 / selected; a3 = s3 / selected; a4 = s4 / selected
  out = "var_awk.dat"
  print "# Colour indices (and their errors) used in the PCA analysis of the Sloan DSS catalogue" > out
  print "# u-g & (u-g)_err & g-r & (g-r)_err & g-i & (g-i)_err & g-z & (g-z)_err " > out
  for (k = 1; k <= selected; k++) {
    d1 = c1[k] - a1; d2 = c2[k] - a2; d3 = c3[k] - a3; d4 = c4[k] - a4
    printf "%10.4f %10.4f%10.4f %10.4f%10.4f %10.4f%10.4f %10.4f\n", d1, f1[k], d2, f2[k], d3, f3[k], d4, f4[k] > out
    q11 += d1 * d1; q12 += d1 * d2; q13 += d1 * d3; q14 += d1 * d4; q22 += d2 * d2
    q23 += d2 * d3; q24 += d2 * d4; q33 += d3 * d3; q34 += d3 * d4; q44 += d4 * d4
  }
  printf "# avg(1) = %22.16f\n# avg(2) = %22.16f\n# avg(3) = %22.16f\n# avg(4) = %22.16f\n", a1, a2, a3, a4
  d = selected - 1
  print "# cov(i,j) = "
  printf "%22.16f%22.16f%22.16f%22.16f\n", q11 / d, q12 / d, q13 / d, q14 / d
  printf "%22.16f%22.16f%22.16f%22.16f\n", q12 / d, q22 / d, q23 / d, q24 / d
  printf "%22.16f%22.16f%22.16f%22.16f\n", q13 / d, q23 / d, q33 / d, q34 / d
  printf "%22.16f%22.16f%22.16f%22.16f\n", q14 / d, q24 / d, q34 / d, q44 / d
}
