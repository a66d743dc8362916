# dcardioid() and dwrappedcauchy(): checks, recycling and the NA/NaN rules of the R layer. The
# densities' numerics are tested on the compiled routines themselves.

circular_fns <- list(
  cardioid = list(f = dcardioid, routine = "Ormat_C_dcardioid", rho_ok = 0.3, rho_bad = 0.6),
  wrappedcauchy = list(f = dwrappedcauchy, routine = "Ormat_C_dwrappedcauchy", rho_ok = 0.7,
                       rho_bad = 1.5)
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
    # Defaults: mu = 0, rho = 0 is the uniform law.
    expect_equal(fam$f(c(-2, 0, 2)), rep(1 / (2 * pi), 3), tolerance = 1e-15)
  }
})

test_that("integers are accepted, zero length gives zero length", {
  for (nm in names(circular_fns)) {
    f <- circular_fns[[nm]]$f
    expect_identical(f(1L, 0L, 0L), f(1, 0, 0))
    expect_identical(f(numeric(0)), numeric(0))
    expect_identical(f(1:3, numeric(0)), numeric(0))
    expect_identical(f(1, 0, numeric(0), log = TRUE), numeric(0))
  }
})

test_that("non-numeric arguments and bad flags are errors naming the argument", {
  cases <- list(
    list(args = list("1"), msg = "'x' must be a numeric vector"),
    list(args = list(factor(1)), msg = "'x' must be a numeric vector"),
    list(args = list(TRUE), msg = "'x' must be a numeric vector"),
    list(args = list(NULL), msg = "'x' must be a numeric vector"),
    list(args = list(1, mu = "0"), msg = "'mu' must be a numeric vector"),
    list(args = list(1, rho = list(0.2)), msg = "'rho' must be a numeric vector"),
    list(args = list(1, rho = 0.2 + 0i), msg = "'rho' must be a numeric vector"),
    list(args = list(1, log = NA), msg = "'log' must be TRUE or FALSE"),
    list(args = list(1, log = c(TRUE, FALSE)), msg = "'log' must be TRUE or FALSE"),
    list(args = list(1, log = 1), msg = "'log' must be TRUE or FALSE")
  )
  for (nm in names(circular_fns)) {
    f <- circular_fns[[nm]]$f
    for (case in cases) {
      expect_error(do.call(f, case$args), case$msg, fixed = TRUE, label = paste(nm, case$msg))
    }
  }
  # The error names the user's call, not a helper.
  expect_identical(tryCatch(dcardioid("a"), error = conditionCall), quote(dcardioid("a")))
  expect_identical(tryCatch(dwrappedcauchy(1, rho = -1), warning = conditionCall),
                   quote(dwrappedcauchy(1, rho = -1)))
})

test_that("NA gives NA and NaN gives NaN silently; a bare NA is numeric NA", {
  for (nm in names(circular_fns)) {
    f <- circular_fns[[nm]]$f
    for (lg in c(FALSE, TRUE)) {
      got <- expect_silent(f(c(NA, NaN, 1, 1, 1, NaN), c(0, 0, NA, NaN, 0, NA),
                             c(0.2, 0.2, 0.2, 0.2, NA, 0.2), log = lg))
      expect_identical(is.na(got), rep(TRUE, 6))
      expect_identical(is.nan(got), c(FALSE, TRUE, FALSE, TRUE, FALSE, FALSE))
      expect_identical(f(NA, log = lg), NA_real_)
    }
    # A missing value wins over an invalid one: no warning.
    expect_silent(expect_identical(f(NA, 0, -1), NA_real_))
  }
})

test_that("invalid rho or an infinite argument gives NaN with one warning", {
  for (nm in names(circular_fns)) {
    fam <- circular_fns[[nm]]
    x <- c(0.5, 0.5, 0.5, 0.5, Inf, 0.5)
    rho <- c(fam$rho_ok, -0.1, fam$rho_bad, Inf, fam$rho_ok, fam$rho_ok)
    mu <- c(0, 0, 0, 0, 0, -Inf)
    for (lg in c(FALSE, TRUE)) {
      got <- expect_one_nan_warning(fam$f(x, mu, rho, log = lg))
      expect_identical(is.nan(got), c(FALSE, TRUE, TRUE, TRUE, TRUE, TRUE))
      expect_identical(got[1], ormat_call(fam$routine, 0.5, 0, fam$rho_ok, lg))
    }
  }
  # rho = 0.6 is valid for the wrapped Cauchy law.
  expect_silent(expect_true(is.finite(dwrappedcauchy(0.5, 0, 0.6))))
})
