dvm_c <- function(theta, mu, kappa, log = TRUE) ormat_call("Ormat_C_dvm", theta, mu, kappa, log)
log2pi <- 1.8378770664093456

test_that("log I0e, read through the density at its mode, matches the high-precision reference", {
  ref <- read_ref("log_i0e.tsv")
  n <- nrow(ref)
  got <- -dvm_c(rep(0, n), rep(0, n), ref$kappa) - log2pi
  err <- scaled_error(got, ref$log_i0e)
  expect_lt(max(err), 2e-15)
})

test_that("the log density matches the high-precision reference for |theta - mu| <= pi", {
  ref <- read_ref("dvm.tsv")
  got <- dvm_c(ref$theta, ref$mu, ref$kappa)
  expect_lt(max(scaled_error(got, ref$logdens)), 4e-15)
})

test_that("both sides of the series switch points agree", {
  for (k in c(2.980232e-8, 4.214684327532e-8, 3, 8)) {
    ks <- c(k * (1 - 2^-52), k, k * (1 + 2^-52))
    v <- dvm_c(c(0, 0, 0), c(0, 0, 0), ks)
    expect_lt(max(abs(diff(v))), 1e-14)
  }
})

test_that("edge cases of the density", {
  cases <- data.frame(
    label = c("uniform", "uniform far", "huge kappa mode", "huge kappa antimode"),
    theta = c(0.3, 100, 0, pi),
    kappa = c(0, 0, 1e6, 1e6),
    expected = c(-log2pi, -log2pi, 0.5 * log(1e6 / (2 * pi)), -2e6)
  )
  for (i in seq_len(nrow(cases))) {
    v <- dvm_c(cases$theta[i], 0, cases$kappa[i])
    expect_true(is.finite(v), label = cases$label[i])
    expect_equal(v, cases$expected[i], tolerance = 1e-5, label = cases$label[i])
  }
  expect_equal(dvm_c(c(0, 1), c(0, 0), c(0, 0), FALSE), rep(1 / (2 * pi), 2), tolerance = 1e-15)
})

test_that("log scale equals the log of the natural scale, an NA flag means log", {
  theta <- seq(-7, 7, length.out = 41)
  n <- length(theta)
  kappa <- rep(c(0, 0.5, 3, 50), length.out = n)
  mu <- rep(c(0, 1, -2), length.out = n)
  lg <- dvm_c(theta, mu, kappa, TRUE)
  expect_equal(log(dvm_c(theta, mu, kappa, FALSE)), lg, tolerance = 1e-15)
  expect_identical(dvm_c(theta, mu, kappa, NA), lg)
  expect_identical(dvm_c(theta, mu, kappa, 1L), lg)
})

test_that("NaN and infinite inputs propagate, zero length and extra parameters", {
  v <- dvm_c(c(NA, NaN, Inf, 0, 0), c(0, 0, 0, 0, 0), c(1, 1, 1, Inf, NaN))
  # Arithmetic on NA gives NA or NaN depending on the platform; the other inputs give NaN.
  expect_true(is.na(v[1]))
  expect_identical_na(v[-1], rep(NaN, 4))
  expect_identical(dvm_c(double(), double(), double()), double())
  expect_identical(dvm_c(1, c(0, 5, 6), c(2, 7, 8)), dvm_c(1, 0, 2))
})

test_that("a repeated kappa gives the element-wise values bit for bit", {
  theta <- c(seq(-4, 4, length.out = 25), NA)
  n <- length(theta)
  mu <- rep(0.5, n)
  for (kappa in list(rep(2.5, n), rep(c(1, 1, 0, -0, 0, 1e4), length.out = n),
                     c(rep(NaN, 3), rep(7, n - 3)))) {
    whole <- dvm_c(theta, mu, kappa)
    each <- vapply(seq_len(n), function(i) dvm_c(theta[i], mu[i], kappa[i]), 0)
    expect_identical(whole, each)
  }
})
