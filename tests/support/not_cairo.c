/* A shared library that holds none of cairo's routines: put in cairo's
   place, the run asked for a plot must fail for the routine it lacks. */
int not_cairo = 1;
