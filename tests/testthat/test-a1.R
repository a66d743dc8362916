# A1() and A1inv(): against mpmath (ref/a1.tsv, ref/gen_a1.py), limits and conventions.

a1_ref <- local({
  r <- utils::read.delim(test_path("ref", "a1.tsv"), comment.char = "#", header = FALSE,
                         colClasses = "character", col.names = c("what", "arg", "value"))
  data.frame(what = r$what, arg = as.numeric(r$arg), value = as.numeric(r$value))
})

test_that("A1inv is within 1e-14 relative of the exact inverse on [1e-300, 1 - 1e-16]", {
  ref <- a1_ref[a1_ref$what == "a1inv", ]
  expect_gt(nrow(ref), 40)
  got <- A1inv(ref$arg)
  # kappa is well conditioned in r below 1/2 and in 1 - r (exact for r >= 1/2) above, so the
  # inverse can be held to a few ulps; 1e-14 leaves room for the series' own rounding.
  expect_lt(max(abs(got - ref$value) / ref$value), 1e-14)
})

test_that("A1 is within 1e-15 relative of I1/I0", {
  ref <- a1_ref[a1_ref$what == "a1", ]
  # The Chebyshev series of I0e and I1e are good to a few ulps each.
  expect_lt(max(abs(A1(ref$arg) - ref$value) / ref$value), 1e-15)
})

test_that("limits, round trips and the ends of the range", {
  expect_identical(A1inv(0), 0)
  expect_identical(A1(0), 0)
  expect_identical(A1(Inf), 1)
  expect_identical(A1inv(1), Inf)
  # Near 0, kappa = 2r; near 1, kappa ~ 1/(2(1 - r)).
  expect_equal(A1inv(1e-200), 2e-200, tolerance = 1e-15)
  expect_equal(A1inv(1 - 2^-53) * 2 * 2^-53, 1, tolerance = 1e-15)
  # Peers' closed form is infinite here; the exact inverse is finite and large.
  expect_true(is.finite(A1inv(1 - 2^-53)))
  k <- c(1e-8, 0.3, 1.16, 2, 7.9, 8.1, 24.9, 25.1, 300, 1e5)
  # Rounding A1(k) to a double near 1 moves k by about 2k ulps: that is the round trip's bound.
  expect_true(all(abs(A1inv(A1(k)) - k) / k <= 4 * (1 + k) * .Machine$double.eps))
  # Monotone across every switch of method (1e-3, 1/2, kappa = 25).
  r <- sort(c(seq(0.0009, 0.0011, length.out = 50), seq(0.499, 0.501, length.out = 50),
              A1(seq(24.9, 25.1, length.out = 50))))
  expect_false(is.unsorted(A1inv(r), strictly = TRUE))
})

test_that("NA, NaN, out-of-range values and bad types", {
  expect_identical_na(A1inv(c(NA, NaN, 0.5))[1:2], c(NA, NaN))
  expect_silent(A1inv(c(NA, NaN)))
  expect_identical(is.nan(expect_one_nan_warning(A1inv(c(-0.1, 0.5, 1.5, Inf)))),
                   c(TRUE, FALSE, TRUE, TRUE))
  expect_identical(is.nan(expect_one_nan_warning(A1(c(-1, 2)))), c(TRUE, FALSE))
  expect_identical(A1inv(numeric(0)), numeric(0))
  expect_plain_double(A1inv(c(a = 0.5)))
  expect_error(A1inv("0.5"), "'r' must be a numeric vector", fixed = TRUE)
  expect_identical(tryCatch(A1("1"), error = conditionCall), quote(A1("1")))
})
