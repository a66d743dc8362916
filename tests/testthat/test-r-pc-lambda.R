# pc_lambda_vm0() and pc_lambda_vminf(): the rates the engine's hyperprior derives from u and
# alpha, and the probability statement they encode.

test_that("rates at the documented points", {
  # Base kappa = infinity: the closed form.
  expect_identical(pc_lambda_vminf(0.5, 0.5), log(2) / sqrt(0.5))
  expect_equal(pc_lambda_vminf(0.5, 0.5), 0.9802581434685471, tolerance = 1e-15)
  # Base kappa = 0 with the defaults: Newton from u^3 + 2u + 5u^5/6 ends near k = 1.159320,
  # d_u near 0.517958 and lambda near 1.338230.
  expect_equal(pc_lambda_vm0(0.5, 0.5), 1.338230, tolerance = 1e-6)
  expect_equal(-log(0.5) / pc_lambda_vm0(0.5, 0.5), 0.517958, tolerance = 1e-5)
  # At and below u = 1e-5 the distance is u itself.
  expect_identical(pc_lambda_vm0(1e-05, 0.5), -log(0.5) / 1e-05)
  expect_identical(pc_lambda_vm0(3e-06, 0.2), -log(0.2) / 3e-06)
})

test_that("the prior puts probability alpha on a mean resultant length above u", {
  # Below u of about 0.01 the distance k*u - k - log(I0e(k)) cancels to about (k/2)^2, so an
  # absolute rounding error of 1e-16 in log(I0e) costs 1e-16/d_u^2 relatively: the rate is only
  # as exact as the engine's own formula there, hence the looser tolerance for u = 2e-5.
  cases <- expand.grid(u = c(2e-05, 0.01, 0.1, 0.53, 0.7, 0.85, 0.95, 0.999),
                       alpha = c(0.01, 0.5, 0.9))
  for (i in seq_len(nrow(cases))) {
    u <- cases$u[i]
    alpha <- cases$alpha[i]
    # The k with A(k) = u, independently of the Newton solve.
    k <- uniroot(function(k) besselI(k, 1, TRUE) / besselI(k, 0, TRUE) - u,
                 c(1e-6, 1e4), tol = 1e-14)$root
    label <- sprintf("u = %g, alpha = %g", u, alpha)
    expect_equal(1 - ppc_vm0(k, pc_lambda_vm0(u, alpha)), alpha,
                 tolerance = if (u < 0.01) 1e-6 else 1e-8, label = label)
    expect_equal(1 - ppc_vminf(k, pc_lambda_vminf(u, alpha)), alpha, tolerance = 1e-8,
                 label = label)
  }
})

test_that("u and alpha are recycled; NA passes through; zero length gives zero length", {
  u <- c(0.2, 0.5, 0.8)
  alpha <- c(0.1, 0.9)
  for (f in list(pc_lambda_vm0, pc_lambda_vminf)) {
    got <- f(u, alpha)
    expect_plain_double(got)
    expect_identical(got, c(f(0.2, 0.1), f(0.5, 0.9), f(0.8, 0.1)))
    expect_identical(f(c(a = 0.5), 0.5), f(0.5, 0.5))
    expect_identical(f(numeric(0), 0.5), numeric(0))
    expect_identical(f(0.5, numeric(0)), numeric(0))
    got <- expect_silent(f(c(NA, NaN, 0.5, 0.5), c(0.5, 0.5, NA, NaN)))
    expect_identical_na(got, c(NA, NaN, NA, NaN))
    expect_identical_na(f(NA, 0.5), NA_real_)
  }
})

test_that("values outside (0, 1) and non-numeric arguments are errors", {
  cases <- list(
    list(u = 0, alpha = 0.5, msg = "'u' must lie in (0, 1)"),
    list(u = 1, alpha = 0.5, msg = "'u' must lie in (0, 1)"),
    list(u = c(0.5, -0.1), alpha = 0.5, msg = "'u' must lie in (0, 1)"),
    list(u = Inf, alpha = 0.5, msg = "'u' must lie in (0, 1)"),
    list(u = 0.5, alpha = 0, msg = "'alpha' must lie in (0, 1)"),
    list(u = 0.5, alpha = 1, msg = "'alpha' must lie in (0, 1)"),
    list(u = "0.5", alpha = 0.5, msg = "'u' must be a numeric vector"),
    list(u = 0.5, alpha = list(0.5), msg = "'alpha' must be a numeric vector")
  )
  for (f in list(pc_lambda_vm0, pc_lambda_vminf)) {
    for (case in cases) {
      expect_error(f(case$u, case$alpha), case$msg, fixed = TRUE, label = case$msg)
    }
  }
  expect_identical(tryCatch(pc_lambda_vm0(2, 0.5), error = conditionCall),
                   quote(pc_lambda_vm0(2, 0.5)))
})
