# dcardioid() and dwrappedcauchy() give the compiled routines' values. The densities' numerics are
# tested on the routines themselves, the conventions in test-conventions.R.

circular_fns <- list(
  cardioid = list(f = dcardioid, routine = "Ormat_C_dcardioid", rho_ok = 0.3, rho_default = 0),
  wrappedcauchy = list(f = dwrappedcauchy, routine = "Ormat_C_dwrappedcauchy", rho_ok = 0.7,
                       rho_default = exp(-1))
)

test_that("recycled arguments give exactly the compiled routine's values", {
  for (nm in names(circular_fns)) {
    fam <- circular_fns[[nm]]
    x <- c(-3, -1, 0, 0.5, 2, 3.1)
    mu <- c(0, 1)
    rho <- c(0, fam$rho_ok, 0.1)
    for (lg in c(FALSE, TRUE)) {
      want <- ormat_call(fam$routine, x, rep_len(mu, 6), rep_len(rho, 6), lg)
      got <- fam$f(x, mu, rho, log = lg)
      expect_identical(got, want, label = paste(nm, lg))
    }
    # The longest argument need not be x.
    expect_identical(fam$f(1, c(0, 1, 2), fam$rho_ok),
                     ormat_call(fam$routine, c(1, 1, 1), c(0, 1, 2), rep(fam$rho_ok, 3), FALSE))
    # Defaults as circular's: mu = 0, and rho = 0 (the uniform law) for the cardioid,
    # exp(-1) for the wrapped Cauchy law.
    expect_identical(fam$f(c(-2, 0, 2)), fam$f(c(-2, 0, 2), 0, fam$rho_default))
  }
})

