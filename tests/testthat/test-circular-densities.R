# Cardioid and wrapped Cauchy densities: high-precision reference, special values, the per-element
# screen (NA before NaN before infinities before the range of rho) and periodicity.
dcard_c <- function(theta, mu, rho, log = TRUE) {
  ormat_call("Ormat_C_dcardioid", theta, mu, rho, log)
}
dwc_c <- function(theta, mu, rho, log = TRUE) {
  ormat_call("Ormat_C_dwrappedcauchy", theta, mu, rho, log)
}
log2pi <- 1.8378770664093456

test_that("log densities match the high-precision reference for |theta - mu| <= pi", {
  for (law in c("cardioid", "wrappedcauchy")) {
    ref <- read_circular_ref(law)
    f <- if (law == "cardioid") dcard_c else dwc_c
    err <- scaled_error(f(ref$theta, ref$mu, ref$param), ref$logdens)
    expect_lt(max(err), 4e-15, label = law)
  }
})

test_that("special values", {
  cases <- data.frame(
    label = c("card uniform", "wc uniform", "card zero at pi", "card zero at -pi",
              "card mode rho 1/2", "wc mass at 0", "wc mass at 2pi", "wc mass elsewhere",
              "wc mass, overflowing difference", "card overflowing difference",
              "card rho < 0", "wc rho < 0", "card rho 0.6", "card rho 1.5", "wc rho 1.5",
              "card Inf theta", "wc -Inf mu", "wc Inf rho"),
    law = c("card", "wc", "card", "card", "card", "wc", "wc", "wc", "wc", "card",
            "card", "wc", "card", "card", "wc", "card", "wc", "wc"),
    theta = c(2.5, -7, pi, -pi, 1.25, 0, 6.283185307179586, 1, 1e308, 1e308,
              0, 0, 0, 0, 0, Inf, 0, 0),
    mu = c(0.4, 3, 0, 0, 1.25, 0, 0, 0, -1e308, -1e308, 0, 0, 0, 0, 0, 0, -Inf, 0),
    rho = c(0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1, 0.5, -0.1, -0.1, 0.6, 1.5, 1.5, 0.2, 0.2, Inf),
    logdens = c(-log2pi, -log2pi, -Inf, -Inf, log(2) - log2pi, Inf, Inf, -Inf, -Inf, NaN,
                NaN, NaN, NaN, NaN, NaN, NaN, NaN, NaN)
  )
  for (i in seq_len(nrow(cases))) {
    f <- if (cases$law[i] == "card") dcard_c else dwc_c
    args <- list(cases$theta[i], cases$mu[i], cases$rho[i])
    v <- do.call(f, c(args, TRUE))
    d <- do.call(f, c(args, FALSE))
    if (is.nan(cases$logdens[i])) {
      expect_true(is.nan(v) && is.nan(d), label = cases$label[i])
    } else {
      expect_equal(v, cases$logdens[i], tolerance = 1e-15, label = cases$label[i])
      expect_equal(d, exp(cases$logdens[i]), tolerance = 1e-15, label = cases$label[i])
    }
  }
  expect_true(is.finite(dwc_c(0, 0, 0.6)))
})

test_that("NA wins over NaN, NaN over infinities and over rho's range, on both scales", {
  na <- NA_real_
  cases <- data.frame(
    theta = c(na, NaN, 0, 0, NaN, Inf, 0, NaN, Inf, 0),
    mu = c(0, na, na, NaN, 0, 0, Inf, 0, na, 0),
    rho = c(0.2, 0.2, NaN, na, na, na, -1, -1, 2, NaN),
    is_na = c(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, FALSE, TRUE, FALSE)
  )
  for (f in list(dcard_c, dwc_c)) for (lg in c(TRUE, FALSE)) {
    v <- f(cases$theta, cases$mu, cases$rho, lg)
    expect_identical(is.na(v) & !is.nan(v), cases$is_na)
    expect_identical(is.nan(v), !cases$is_na)
  }
})

test_that("theta and theta + 2*pi*k agree; log scale is the log of the natural scale", {
  theta <- c(-3, -1, 0.2, 2.9)
  mu <- c(0.5, -2, 9, 0)
  for (f in list(dcard_c, dwc_c)) {
    rho <- c(0.1, 0.3, 0.45, 0.5)
    v <- f(theta, mu, rho)
    for (k in c(-3, 1, 5)) {
      expect_equal(f(theta + 2 * pi * k, mu, rho), v, tolerance = 1e-13)
    }
    expect_equal(log(f(theta, mu, rho, FALSE)), v, tolerance = 1e-15)
    expect_identical(f(theta, mu, rho, NA), v)
    expect_identical(f(double(), double(), double()), double())
    expect_identical(f(0.3, c(0.1, 7), c(0.2, 9)), f(0.3, 0.1, 0.2))
  }
})

test_that("both densities integrate to 1", {
  for (rho in c(0, 0.2, 0.5)) {
    f <- function(th) dcard_c(th, rep(1, length(th)), rep(rho, length(th)), FALSE)
    expect_equal(integrate(f, -pi, pi, rel.tol = 1e-12)$value, 1, tolerance = 1e-10)
  }
  for (rho in c(0, 0.5, 0.95)) {
    f <- function(th) dwc_c(th, rep(-2, length(th)), rep(rho, length(th)), FALSE)
    total <- integrate(f, -pi - 2, -2, rel.tol = 1e-12)$value +
      integrate(f, -2, pi - 2, rel.tol = 1e-12)$value
    expect_equal(total, 1, tolerance = 1e-10)
  }
})

test_that("short or non-double vectors are refused", {
  for (name in c("Ormat_C_dcardioid", "Ormat_C_dwrappedcauchy")) {
    expect_error(ormat_call(name, c(0, 1), 0, c(0.1, 0.1), TRUE),
                 "'mu' must be a double vector of length >= n", fixed = TRUE)
    expect_error(ormat_call(name, c(0, 1), c(0, 0), 0.1, TRUE),
                 "'rho' must be a double vector of length >= n", fixed = TRUE)
    expect_error(ormat_call(name, 0L, 0, 0.1, TRUE), "'theta' must be a double vector",
                 fixed = TRUE)
  }
})
