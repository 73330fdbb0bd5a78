# The catalogue reading and selection alone, written the way a user might in
# awk: the ten values of columns 164-218, valid magnitudes, colour errors up
# to MAXERR, and sums for the averages.
# Run: awk -v MAXERR=0.06 -f select.awk CATALOGUE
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
  selected++
  s1 += v[1] - v[3] - 1.32; s2 += v[3] - v[5] - 0.45
  s3 += v[3] - v[7] - 0.55; s4 += v[3] - v[9] - 0.59
}
END {
  printf "read %d, selected %d\n", read, selected
  if (selected) printf "avg %.6f %.6f %.6f %.6f\n", s1 / selected, s2 / selected, s3 / selected, s4 / selected
}
