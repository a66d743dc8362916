# bessel_i(): the R front end over C_bessel_i. The algorithm's accuracy is tested on the compiled
# routine; here the one-order path, the recycling of several orders, and the errors and warnings.

bessel_warnings <- function(expr) {
  msgs <- character(0)
  value <- withCallingHandlers(expr, warning = function(w) {
    msgs <<- c(msgs, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = msgs)
}

test_that("one order is handed to the compiled routine as it is", {
  x <- c(0, 0.5, 1, 10, 100, -2)
  for (scaled in c(FALSE, TRUE)) {
    expect_identical(bessel_i(x, 3, scaled), ormat_call("C_bessel_i", x, 3, scaled))
  }
  expect_identical(bessel_i(1:3, 1L), ormat_call("C_bessel_i", c(1, 2, 3), 1, FALSE))
  expect_plain_double(bessel_i(c(a = 1, b = 2), 0))
  expect_identical(bessel_i(numeric(0), 2), numeric(0))
  # Against base R where it is accurate.
  expect_equal(bessel_i(c(0.1, 1, 5, 20), 2.5), besselI(c(0.1, 1, 5, 20), 2.5), tolerance = 1e-13)
  expect_equal(bessel_i(c(0.1, 1, 5, 500), 0, TRUE), besselI(c(0.1, 1, 5, 500), 0, TRUE),
               tolerance = 1e-13)
})

test_that("several orders recycle with x as besselI does", {
  x <- c(0.5, 2, 7, -3, 1.5, 40)
  nu <- c(0, 1, 2.5, 2)
  n <- 6
  want <- mapply(function(x, nu) bessel_i(x, nu), rep_len(x, n), rep_len(nu, n))
  expect_identical(bessel_i(x, nu), want)
  expect_equal(bessel_i(x[-4], nu), besselI(x[-4], nu), tolerance = 1e-13)
  expect_identical(bessel_i(2, c(0, 1, 0, 1), TRUE), rep(bessel_i(2, c(0, 1), TRUE), 2))
  expect_identical(bessel_i(1:4, c(1L, 2L)), bessel_i(c(1, 2, 3, 4), c(1, 2)))
  expect_plain_double(bessel_i(c(a = 1, b = 2), c(x = 0, y = 1)))
  expect_identical(bessel_i(numeric(0), 0:2), numeric(0))
  expect_identical(bessel_i(1:3, numeric(0)), numeric(0))
  got <- expect_silent(bessel_i(c(NA, NaN, 1), c(0, 1)))
  expect_identical(is.na(got), c(TRUE, TRUE, FALSE))
  expect_identical(is.nan(got), c(FALSE, TRUE, FALSE))
})

test_that("argument errors keep the compiled routine's messages and order", {
  cases <- list(
    list(x = "1", nu = 1, s = FALSE, msg = "'x' must be a numeric vector."),
    list(x = factor(1), nu = 0:1, s = FALSE, msg = "'x' must be a numeric vector."),
    list(x = TRUE, nu = numeric(0), s = NA, msg = "'x' must be a numeric vector."),
    list(x = 1, nu = -1, s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = NA, s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = "1", s = NA, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = "1", nu = -1, s = NA, msg = "'x' must be a numeric vector."),
    list(x = 1, nu = c(1, NA), s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = c(1, -2), s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = c(1, Inf), s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = c("1", "2"), s = FALSE, msg = "'nu' must be finite, nonnegative numeric values."),
    list(x = 1, nu = 1, s = NA, msg = "'expon.scaled' must be TRUE or FALSE."),
    list(x = 1, nu = 1:2, s = 1L, msg = "'expon.scaled' must be TRUE or FALSE."),
    list(x = 1, nu = numeric(0), s = c(TRUE, FALSE), msg = "'expon.scaled' must be TRUE or FALSE.")
  )
  for (case in cases) {
    expect_error(bessel_i(case$x, case$nu, case$s), case$msg, fixed = TRUE, label = case$msg)
  }
  # One check of the orders, whether one is given or several; the error names the user's call.
  for (nu in list(-1, c(1, -1))) {
    e <- tryCatch(bessel_i(2, nu), error = identity)
    expect_identical(conditionMessage(e), "'nu' must be finite, nonnegative numeric values.")
    expect_identical(conditionCall(e), quote(bessel_i(2, nu)))
  }
})

test_that("each warning is given once per call, also across several orders", {
  neg <- "NaNs produced: negative 'x' requires an integer 'nu'."
  got <- bessel_warnings(bessel_i(c(-1, -1, -2), 0.5))
  expect_identical(got$warnings, neg)
  expect_true(all(is.nan(got$value)))
  got <- bessel_warnings(bessel_i(c(-1, -1, -2, -2), c(0.5, 1.5, 2.5, 2)))
  expect_identical(got$warnings, neg)
  expect_identical(is.nan(got$value), c(TRUE, TRUE, TRUE, FALSE))
  expect_identical(got$value[4], bessel_i(-2, 2))
  # Kinds from different orders come in the compiled routine's order, each once.
  got <- bessel_warnings(bessel_i(c(0.6627434193491817e8, -1, -2), c(1e8, 0.5, 1.5)))
  expect_identical(got$warnings, c(neg, "Bessel I accuracy may be reduced for very large orders."))
  expect_true(is.finite(got$value[1]))
  # Integer orders extend to negative x: I_nu(-x) = (-1)^nu I_nu(x).
  expect_silent(expect_identical(bessel_i(c(-2, 2), c(3, 3)), c(-1, 1) * bessel_i(2, 3)))
  # Overflow and underflow are silent.
  expect_silent(expect_identical(bessel_i(c(800, 1), c(0, 200)), c(Inf, 0)))
})
