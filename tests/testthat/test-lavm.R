# The lavm law: density against high precision, its link to the von Mises law at mu = 0, and the
# distribution function, quantiles and random values read off the centred von Mises grid.

test_that("the log density matches the high-precision reference", {
  ref <- read_circular_ref("lavm")
  got <- dlavm_c(ref$theta, ref$mu, ref$param)
  err <- scaled_error(got, ref$logdens)
  # The Jacobian log1p(t^2) - log1p((t - mu)^2) subtracts two logarithms that grow like
  # 2*log|t|; within about 1e-7 of theta = +-pi they reach 30 to 74 and their own rounding
  # (half an ulp each) is what is left of the difference. That allowance is added there.
  t <- tan(ref$theta * 0.5)
  far <- abs(t) > 1e7
  allowance <- ifelse(far, 2^(floor(log2(log1p(t * t))) - 52), 0)  # one ulp of log1p(t^2)
  expect_true(all(abs(got - ref$logdens) <= 4e-15 * pmax(1, abs(ref$logdens)) + allowance))
  expect_lt(max(err[!far]), 4e-15)
})

test_that("mu = 0 gives the von Mises density and distribution function", {
  theta <- seq(-3.1, 3.1, length.out = 63)
  n <- length(theta)
  for (kappa in c(0, 0.3, 2, 40, 1e4)) {
    k <- rep(kappa, n)
    vm <- ormat_call("Ormat_C_dvm", theta, rep(0, n), k, TRUE)
    expect_equal(dlavm_c(theta, rep(0, n), k), vm, tolerance = 1e-13)
  }
  g <- vm_test_grid(2)
  expect_equal(plavm_c(theta, rep(0, n), FALSE, g), pvm_c(theta, rep(0, n), 1L, FALSE, g),
               tolerance = 1e-13)
})

test_that("the density integrates to 1 over the circle", {
  cases <- expand.grid(mu = c(0, 0.7, -3, 10), kappa = c(0, 0.5, 5, 100))
  for (i in seq_len(nrow(cases))) {
    mu <- cases$mu[i]
    kappa <- cases$kappa[i]
    f <- function(th) dlavm_c(th, rep(mu, length(th)), rep(kappa, length(th)), FALSE)
    mode <- 2 * atan(mu)
    total <- integrate(f, -pi, mode, rel.tol = 1e-11, subdivisions = 500)$value +
      integrate(f, mode, pi, rel.tol = 1e-11, subdivisions = 500)$value
    expect_equal(total, 1, tolerance = 1e-9, label = sprintf("mu = %g, kappa = %g", mu, kappa))
  }
})

test_that("the density is 2*pi-periodic, finite at theta = pi, and the log flag works", {
  theta <- c(-2, 0.4, 3)
  mu <- c(1, -4, 0.3)
  kappa <- c(0.5, 3, 30)
  v <- dlavm_c(theta, mu, kappa)
  expect_equal(dlavm_c(theta + 2 * pi, mu, kappa), v, tolerance = 1e-13)
  expect_equal(dlavm_c(theta - 4 * pi, mu, kappa), v, tolerance = 1e-13)
  expect_true(all(is.finite(dlavm_c(c(pi, -pi), c(2, 2), c(1, 1)))))
  expect_equal(log(dlavm_c(theta, mu, kappa, FALSE)), v, tolerance = 1e-15)
  expect_identical(dlavm_c(theta, mu, kappa, NA), v)
  got <- dlavm_c(c(NA, NaN, Inf, 0), c(0, 0, 0, 0), c(1, 1, 1, Inf))
  # Arithmetic on NA gives NA or NaN depending on the platform; the other inputs give NaN.
  expect_true(is.na(got[1]))
  expect_identical_na(got[-1], rep(NaN, 3))
  expect_identical(dlavm_c(double(), double(), double()), double())
})

test_that("distribution function, quantiles and random values match the R re-computation", {
  g <- vm_test_grid(3)
  set.seed(11)
  n <- 400
  theta <- c(runif(n, -9, 9), -pi, pi, 0, 2 * atan(0.5), NA, NaN)
  mu <- c(runif(n, -10, 10), 0, 0, 1, 0.5, 0, 0)
  for (lg in c(FALSE, TRUE)) {
    expect_identical(plavm_c(theta, mu, lg, g), plavm_r(theta, mu, lg, g))
  }
  p <- c(runif(n), 0, -1, 1, 2, -Inf, Inf, 1e-300, 0.5, plogis(g$logits[c(3, 100, 199)]))
  mu <- c(runif(n, -10, 10), 0.5, -0.5, 2, -2, 0, 0, 1, 0, 0, 1, -1)
  expect_identical(qlavm_c(p, mu, g), qlavm_r(p, mu, g))
  d <- draws_and_uniforms(function(n) rlavm_c(n, rep(c(-3, 0, 4), length.out = n), g), 300)
  expect_identical(d$r, qlavm_r(d$u, rep(c(-3, 0, 4), length.out = 300), g))
})

test_that("quantile ends move just inside (0, 1), NaN gives NA, results lie in [-pi, pi]", {
  g <- vm_test_grid(1)
  mu <- rep(0.8, 3)
  expect_identical(qlavm_c(c(0, -1, -Inf), mu, g), rep(qlavm_c(1e-15, 0.8, g), 3))
  expect_identical(qlavm_c(c(1, 2, Inf), mu, g), rep(qlavm_c(0.999999999999999, 0.8, g), 3))
  expect_identical_na(qlavm_c(c(NA, NaN), c(0, 0), g), c(NA_real_, NA_real_))
  set.seed(3)
  q <- qlavm_c(c(0, runif(200), 1), runif(202, -10, 10), g)
  expect_true(all(q >= -pi & q <= pi))
})

test_that("the quantile inverts the distribution function inside the grid's range", {
  g <- vm_test_grid(2, m = 801)
  theta <- seq(-2.5, 2.5, length.out = 21)
  for (mu in c(-2, 0, 0.6, 7)) {
    m <- rep(mu, length(theta))
    expect_equal(qlavm_c(plavm_c(theta, m, FALSE, g), m, g), theta, tolerance = 1e-9)
  }
})

test_that("random values are the quantiles at the uniforms, and the stream moves by n", {
  g <- vm_test_grid(6)
  for (n in c(0L, 1L, 25L)) {
    mu <- rep(c(0.3, -7), length.out = n)
    d <- draws_and_uniforms(function(n) rlavm_c(n, mu, g), n)
    expect_identical(d$r, qlavm_c(d$u, mu, g))
    expect_identical(d$after_gen, d$after_unif)
  }
})

test_that("short vectors and grids are refused", {
  g <- vm_test_grid(1, m = 11)
  calls <- list(
    list("Ormat_C_dlavm", list(c(0, 1), c(0, 0), 1, TRUE), "'kappa'", "n"),
    list("Ormat_C_dlavm", list(c(0, 1), 0, c(1, 1), TRUE), "'mu'", "n"),
    list("Ormat_C_plavm", list(c(0, 1), 0, FALSE, g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_plavm", list(0, 0, FALSE, g$angles, g$logits[1:10]), "'logits'", "m"),
    list("Ormat_C_plavm", list(0, 0, FALSE, double(), double()), "'angles'", "1"),
    list("Ormat_C_qlavm", list(c(0.1, 0.2), 0, g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_qlavm", list(0.5, 0, g$angles, 0), "'logits'", "m"),
    list("Ormat_C_rlavm", list(2L, 0, g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_rlavm", list(1L, 0, double(), 0), "'angles'", "1")
  )
  for (cl in calls) {
    msg <- sprintf("%s must be a double vector of length >= %s", cl[[3]], cl[[4]])
    expect_error(do.call(ormat_call, c(cl[[1]], cl[[2]])), msg, fixed = TRUE)
  }
})
