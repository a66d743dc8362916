# dlavm, plavm, qlavm, rlavm: the compiled routines behind them, tails and log scale, kappa groups,
# random values. The conventions they share with every exported function are in
# test-conventions.R.

test_that("with exact = FALSE, values are those of the compiled routines; mu = 0 is von Mises", {
  g <- vm_grid(3)
  th <- c(-3, -1, 0, 0.5, 2.5, pi)
  expect_identical(plavm(th, 1.5, 3, exact = FALSE),
                   .Call("Ormat_C_plavm", th, rep(1.5, 6), FALSE, g$angle, g$logit,
                         PACKAGE = "Ormathic"))
  p <- c(0, 1e-16, 0.3, 0.999, 1)
  expect_identical(qlavm(p, -2, 3, exact = FALSE),
                   .Call("Ormat_C_qlavm", p, rep(-2, 5), g$angle, g$logit, PACKAGE = "Ormathic"))
  expect_identical(qlavm(0, -2, 3, exact = FALSE), qlavm(1e-15, -2, 3, exact = FALSE))
  inner <- th[abs(th) < 3.1]
  expect_equal(dlavm(inner, 0, 3), dvm(inner, 0, 3), tolerance = 1e-14)
  expect_equal(plavm(inner, 0, 3), pvm(inner, 0, 3), tolerance = 1e-14)
})

test_that("upper tails are lower tails at the reflected angle, and quantiles invert them", {
  th <- c(-3, -1.2, 0, 0.7, 2.9)
  for (mu in c(-5, 0.5, 5)) {
    for (k in c(0, 2, 400)) {
      up <- plavm(th, mu, k, lower.tail = FALSE)
      expect_identical(up, plavm(-th, -mu, k))
      expect_equal(plavm(th, mu, k) + up, rep(1, 5), tolerance = 1e-14)
      lo <- plavm(th, mu, k)
      llo <- plavm(th, mu, k, log.p = TRUE)
      expect_true(all(is.finite(llo)))
      expect_lt(max(abs(llo - log(lo))[lo > 0]), 1e-12)
      use <- lo > 1e-15 & up > 1e-15
      expect_equal(qlavm(lo, mu, k)[use & lo < 0.5], th[use & lo < 0.5], tolerance = 1e-9)
      expect_equal(qlavm(up, mu, k, lower.tail = FALSE)[use & up < 0.5], th[use & up < 0.5],
                   tolerance = 1e-9)
      expect_equal(qlavm(log(up), mu, k, FALSE, TRUE)[use], qlavm(up, mu, k, FALSE)[use],
                   tolerance = 1e-12)
    }
  }
  # An upper-tail probability far below the spacing of doubles near 1 is still inverted.
  up <- plavm(1.2, 0.3, 400, lower.tail = FALSE)
  expect_gt(up, 1e-100)
  expect_lt(up, 1e-15)
  expect_equal(qlavm(up, 0.3, 400, lower.tail = FALSE), 1.2, tolerance = 1e-9)
  # So is a log probability far below the smallest double.
  lp <- plavm(2, 0.3, 1e4, lower.tail = FALSE, log.p = TRUE)
  expect_lt(lp, -1000)
  expect_equal(qlavm(lp, 0.3, 1e4, lower.tail = FALSE, log.p = TRUE), 2, tolerance = 1e-9)
  expect_equal(qlavm(plavm(-2, 0.3, 1e4, log.p = TRUE), 0.3, 1e4, log.p = TRUE), -2,
               tolerance = 1e-9)
  expect_identical(qlavm(c(0.2, 0.9), 2, 3, lower.tail = FALSE), -qlavm(c(0.2, 0.9), -2, 3))
})

test_that("a vector kappa is served group by group as scalar calls are", {
  th <- c(-2, -0.3, 0.1, 1, 2.5)
  k <- c(1, 50, 1, 0, 50)
  p <- c(1e-10, 0.2, 0.5, 0.7, 0.99)
  scalar <- function(f, x, ...) mapply(function(x, k) f(x, -1, k, ...), x, k)
  expect_identical(dlavm(th, -1, k), scalar(dlavm, th))
  expect_identical(plavm(th, -1, k), scalar(plavm, th))
  expect_identical(qlavm(p, -1, k, lower.tail = FALSE), scalar(qlavm, p, lower.tail = FALSE))
})

test_that("random values: table quantiles of runif draws for one kappa, Best-Fisher for several", {
  mu <- c(0, 1, -2, 0.5, 3)
  set.seed(12)
  r <- rlavm(5, mu, 2)
  after <- runif(1)
  set.seed(12)
  u <- runif(5)
  expect_identical(r, qlavm(u, mu, 2, exact = FALSE))
  expect_identical(runif(1), after)
  # Distinct kappa: the von Mises draw carried to the lavm angle (KS on the probability
  # transform, each draw with its own kappa).
  set.seed(13)
  k <- rep(c(0.5, 30), 1500)
  x <- rlavm(3000, 0.7, k)
  expect_gt(suppressWarnings(ks.test(plavm(x, 0.7, k), "punif"))$p.value, 1e-3)
})
