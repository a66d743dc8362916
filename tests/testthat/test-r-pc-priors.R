# The twenty PC prior functions: checks, recycling and the NA/NaN rules of the R layer, run as one
# table over the five families. The priors' numerics are tested on the compiled routines.

pc_families <- data.frame(
  family = c("vm0", "vminf", "card0", "card", "wc"),
  x_ok = c(0.7, 2.5, 0.2, 0.3, 0.6),       # an interior point of the support
  atom = c(FALSE, TRUE, FALSE, TRUE, FALSE) # mass at 0 outside the density
)
pc_fn <- function(letter, family) get(paste0(letter, "pc_", family), envir = asNamespace("Ormathic"))
pc_routine <- function(letter, family) paste0("Ormat_C_", letter, "pc_", family)

test_that("d, p and q recycle and give exactly the compiled routine's values", {
  for (fam in pc_families$family) {
    x <- pc_families$x_ok[pc_families$family == fam] * c(0.25, 0.5, 1, 1.5)
    lambda <- c(0.5, 3)
    for (letter in c("d", "p")) {
      for (lg in c(FALSE, TRUE)) {
        want <- ormat_call(pc_routine(letter, fam), x, rep_len(lambda, 4), lg)
        got <- if (letter == "d") pc_fn("d", fam)(x, lambda, log = lg) else
          pc_fn("p", fam)(x, lambda, log.p = lg)
        expect_identical(got, want, label = paste(letter, fam, lg))
      }
    }
    p <- c(0.05, 0.5, 0.95)
    expect_identical(pc_fn("q", fam)(p, lambda = c(2, 0.5, 1)),
                     ormat_call(pc_routine("q", fam), p, c(2, 0.5, 1), FALSE), label = fam)
    expect_identical(pc_fn("q", fam)(log(p), 2, log.p = TRUE),
                     ormat_call(pc_routine("q", fam), log(p), rep(2, 3), TRUE), label = fam)
    # lambda the longer argument
    expect_identical(pc_fn("d", fam)(x[1], c(1, 2, 3)),
                     ormat_call(pc_routine("d", fam), rep(x[1], 3), c(1, 2, 3), FALSE))
  }
})

test_that("r draws as the compiled routine does, with n read as rnorm reads it", {
  for (fam in pc_families$family) {
    r <- pc_fn("r", fam)
    set.seed(42)
    want <- ormat_call(pc_routine("r", fam), 5L, c(1, 2, 1, 2, 1))
    set.seed(42)
    expect_identical(r(5, c(1, 2)), want, label = fam)
    set.seed(42)
    expect_identical(r(c(9, 9, 9, 9, 9), c(1, 2)), want, label = fam)  # length(n) > 1
    set.seed(42)
    expect_identical(r(5.9, c(1, 2)), want, label = fam)              # truncated, as rnorm
    expect_identical(r(0, 1), numeric(0))
    expect_identical(r(0, numeric(0)), numeric(0))
    expect_warning(got <- r(3, numeric(0)), "NAs produced", fixed = TRUE)
    expect_identical(got, rep(NA_real_, 3))
    expect_plain_double(r(2, 1))
  }
})

test_that("the d/p/q laws hang together: density integrates to the distribution function", {
  for (i in seq_len(nrow(pc_families))) {
    fam <- pc_families$family[i]
    lambda <- 1.5
    b <- 1.5 * pc_families$x_ok[i]
    mass <- integrate(pc_fn("d", fam), 0, b, lambda = lambda, rel.tol = 1e-10)$value
    # ppc(0) is the atom at 0 for the families that have one, and 0 for the others.
    expect_equal(mass, pc_fn("p", fam)(b, lambda) - pc_fn("p", fam)(0, lambda),
                 tolerance = 1e-8, label = fam)
    expect_identical(pc_fn("p", fam)(0, lambda) > 0, pc_families$atom[i], label = fam)
    p <- c(0.2, 0.5, 0.8)
    p <- p[p > pc_fn("p", fam)(0, lambda)]
    expect_equal(pc_fn("p", fam)(pc_fn("q", fam)(p, lambda), lambda), p, tolerance = 1e-10,
                 label = fam)
  }
})

test_that("integers are accepted, zero length gives zero length", {
  for (fam in pc_families$family) {
    for (letter in c("d", "p", "q")) {
      f <- pc_fn(letter, fam)
      expect_identical(f(0L, 2L), f(0, 2))
      expect_identical(f(numeric(0), 1), numeric(0))
      expect_identical(f(c(0.1, 0.2), numeric(0)), numeric(0))
    }
  }
})

test_that("non-numeric arguments, bad flags and bad counts are errors naming the argument", {
  for (fam in pc_families$family) {
    d <- pc_fn("d", fam)
    p <- pc_fn("p", fam)
    q <- pc_fn("q", fam)
    r <- pc_fn("r", fam)
    cases <- list(
      list(call = function() d("1", 1), msg = "'x' must be a numeric vector"),
      list(call = function() d(0.1, "1"), msg = "'lambda' must be a numeric vector"),
      list(call = function() d(0.1, 1, log = NA), msg = "'log' must be TRUE or FALSE"),
      list(call = function() p(factor(1), 1), msg = "'q' must be a numeric vector"),
      list(call = function() p(0.1, TRUE), msg = "'lambda' must be a numeric vector"),
      list(call = function() p(0.1, 1, log.p = "yes"), msg = "'log.p' must be TRUE or FALSE"),
      list(call = function() q(list(0.5), 1), msg = "'p' must be a numeric vector"),
      list(call = function() q(0.5, 1, log.p = c(TRUE, TRUE)), msg = "'log.p' must be TRUE or FALSE"),
      list(call = function() r(2, "1"), msg = "'lambda' must be a numeric vector"),
      list(call = function() r(-1, 1), msg = "invalid 'n' argument"),
      list(call = function() r(NA, 1), msg = "invalid 'n' argument"),
      list(call = function() r(Inf, 1), msg = "invalid 'n' argument"),
      list(call = function() r("3", 1), msg = "invalid 'n' argument"),
      list(call = function() r(numeric(0), 1), msg = "invalid 'n' argument")
    )
    for (case in cases) {
      expect_error(case$call(), case$msg, fixed = TRUE, label = paste(fam, case$msg))
    }
  }
  expect_identical(tryCatch(qpc_wc("a", 1), error = conditionCall), quote(qpc_wc("a", 1)))
})

test_that("NA gives NA and NaN gives NaN silently, also where the routine answers NaN for NA", {
  for (fam in pc_families$family) {
    for (letter in c("d", "p", "q")) {
      f <- pc_fn(letter, fam)
      got <- expect_silent(f(c(NA, NaN, 0.1, 0.1, NA, NaN), c(1, 1, NA, NaN, -1, -1)))
      expect_identical(is.na(got), rep(TRUE, 6), label = paste(letter, fam))
      expect_identical(is.nan(got), c(FALSE, TRUE, FALSE, TRUE, FALSE, TRUE),
                       label = paste(letter, fam))
      expect_identical(f(NA, 1), NA_real_)
    }
    set.seed(1)
    got <- expect_silent(pc_fn("r", fam)(4, c(1, NA, NaN, 2)))
    expect_identical(is.nan(got), c(FALSE, FALSE, TRUE, FALSE))
    expect_identical(is.na(got), c(FALSE, TRUE, TRUE, FALSE))
  }
})

test_that("invalid lambda or probability gives NaN with one warning, valid elements untouched", {
  for (fam in pc_families$family) {
    x_ok <- pc_families$x_ok[pc_families$family == fam]
    bad_lambda <- c(0, -1, Inf, -Inf)
    for (letter in c("d", "p")) {
      f <- pc_fn(letter, fam)
      got <- expect_one_nan_warning(f(x_ok, c(2, bad_lambda)))
      expect_identical(is.nan(got), c(FALSE, TRUE, TRUE, TRUE, TRUE), label = paste(letter, fam))
      expect_identical(got[1], ormat_call(pc_routine(letter, fam), x_ok, 2, FALSE))
    }
    q <- pc_fn("q", fam)
    got <- expect_one_nan_warning(q(c(0.5, 1.5, -0.1, 0.5), c(2, 2, 2, 0)))
    expect_identical(is.nan(got), c(FALSE, TRUE, TRUE, TRUE), label = fam)
    expect_identical(got[1], ormat_call(pc_routine("q", fam), 0.5, 2, FALSE))
    expect_true(is.nan(expect_one_nan_warning(q(0.1, 2, log.p = TRUE))))
    set.seed(3)
    got <- expect_one_nan_warning(pc_fn("r", fam)(3, c(2, -2, 2)))
    expect_identical(is.nan(got), c(FALSE, TRUE, FALSE), label = fam)
    # Values outside the support are a zero density, not an invalid argument.
    expect_silent(expect_identical(pc_fn("d", fam)(-1, 2), 0))
  }
})
