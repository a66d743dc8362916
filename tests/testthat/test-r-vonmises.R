# dvm, pvm, qvm, rvm: the compiled routines behind them, tails and log scale, kappa groups, random
# values. The conventions they share with every exported function are in test-conventions.R.

test_that("with exact = FALSE, values are those of the compiled routines on the cached table", {
  g <- vm_grid(2.5)
  th <- c(-4, -3, -0.5, 0, 1e-3, 2, 3.14, 7)
  mu <- c(0.3, -1)
  expect_identical(pvm(th, mu, 2.5, exact = FALSE),
                   .Call("Ormat_C_pvm", th, rep(mu, 4), 0L, FALSE, g$angle, g$logit,
                         PACKAGE = "Ormathic"))
  expect_identical(pvm(th, mu, 2.5, wrap = FALSE, log.p = TRUE, exact = FALSE),
                   .Call("Ormat_C_pvm", th, rep(mu, 4), 1L, TRUE, g$angle, g$logit,
                         PACKAGE = "Ormathic"))
  p <- c(0, 1e-300, 0.2, 0.5, 0.99, 1)
  expect_identical(qvm(p, 1, 2.5, exact = FALSE),
                   .Call("Ormat_C_qvm", p, rep(1, 6), g$angle, g$logit, PACKAGE = "Ormathic"))
  expect_identical(dvm(th, 0.3, 2.5),
                   .Call("Ormat_C_dvm", th, rep(0.3, 8), rep(2.5, 8), FALSE, PACKAGE = "Ormathic"))
})

test_that("upper tails read the reflected angle and keep their relative accuracy", {
  th <- c(-3, -2, -0.4, 0, 0.4, 2, 3)
  for (k in c(0, 1, 100, 1e4)) {
    up <- pvm(th, 0, k, lower.tail = FALSE)
    expect_equal(up, pvm(-th, 0, k), tolerance = 1e-14, info = k)
    expect_equal(pvm(th, 0, k) + up, rep(1, 7), tolerance = 1e-14, info = k)
    lup <- pvm(th, 0, k, lower.tail = FALSE, log.p = TRUE)
    expect_lt(max(abs(lup - log(up))[up > 0]), 1e-12)
    expect_true(all(is.finite(lup)))
  }
  # 1 - p would be 0 here; the upper tail is about 1e-87 and its log about -2e4.
  expect_gt(pvm(3, 0, 100, lower.tail = FALSE), 1e-88)
  expect_lt(pvm(3, 0, 1e4, lower.tail = FALSE, log.p = TRUE), -1.9e4)
  # The circle is cut at mu + pi for both tails: the lower tail starts at 0, the upper at 1.
  expect_lt(pvm(1 + pi, 1, 2), 1e-10)
  expect_gt(pvm(1 + pi, 1, 2, lower.tail = FALSE), 1 - 1e-10)
  expect_gt(pvm(1 + 1.5 * pi, 1, 2, wrap = FALSE), 1 - 1e-10)
  expect_equal(pvm(0.3 + 2 * pi, 0, 2), pvm(0.3, 0, 2), tolerance = 1e-14)
})

test_that("quantiles invert the distribution function in both tails and on the log scale", {
  th <- 0.2 + c(-3.1, -2, -0.05, 0.3, 1.5, 3.1)
  for (k in c(0, 0.5, 30, 1e6)) {
    lo <- pvm(th, 0.2, k)
    up <- pvm(th, 0.2, k, lower.tail = FALSE)
    # Each tail where its probability is at most 1/2: together they cover the circle, and near
    # probability 1 the rounding of p itself would dominate.
    l <- lo > 1e-300 & lo <= 0.5
    u <- up > 1e-300 & up <= 0.5
    expect_equal(qvm(lo, 0.2, k)[l], th[l], tolerance = 1e-9, info = k)
    expect_equal(qvm(up, 0.2, k, lower.tail = FALSE)[u], th[u], tolerance = 1e-9, info = k)
    expect_equal(qvm(log(lo), 0.2, k, log.p = TRUE)[l], th[l], tolerance = 1e-9, info = k)
    expect_equal(qvm(log(up), 0.2, k, lower.tail = FALSE, log.p = TRUE)[u], th[u],
                 tolerance = 1e-9, info = k)
  }
  # Log probabilities far below the smallest double are located on the table directly.
  lp <- pvm(-2.9, 0, 1e4, log.p = TRUE)
  expect_lt(lp, -1e4)
  expect_equal(qvm(lp, 0, 1e4, log.p = TRUE), -2.9, tolerance = 1e-9)
  expect_equal(qvm(lp, 0, 1e4, lower.tail = FALSE, log.p = TRUE), 2.9, tolerance = 1e-9)
  expect_identical(qvm(c(0, 1), 1, 2), c(1 - pi, 1 + pi))
  expect_identical(qvm(c(0, 1), 1, 2, lower.tail = FALSE), c(1 + pi, 1 - pi))
  expect_identical(qvm(c(-Inf, 0), 1, 2, log.p = TRUE), c(1 - pi, 1 + pi))
})

test_that("pvm is accurate against mpmath in both tails", {
  # log F(theta) and log(1 - F(theta)) of the centred law by mpmath quadrature, measured from the
  # true -pi (rows of the table that ref/gen_vm_cdf.py writes).
  ref <- read.table(header = TRUE, colClasses = "numeric", text = "
    kappa theta log_lower log_upper
    0 -3.1415926535897922 -3.636606660080291886e+1 -1.6084884500541983396e-16
    0 -1.0995574287564276 -1.1239300966523995458 -3.9304258810960723877e-1
    1 2.0420352248333655 -6.4366838967311436879e-2 -2.7751674980530951938
    10 -3.1415926535866308 -4.6260513189120128358e+1 -8.1154833664519293317e-21
    10 -1.2589254117941717 -8.9875548200209414683 -1.2496306564806032573e-4
    10 3.141276425823776 -8.1149610449819178597e-13 -2.7839896808339880931e+1
    100 -1.2566370614359172 -7.2274178693658476477e+1 0
    100 0.02511886431509589 -5.1242457689347289191e-1 -9.138970857077794828e-1
    100 1.7278759594743862 0 -1.1885212436518014272e+2
    1e4 -6.309573444801943e-05 -6.981941098114898746e-1 -6.8812559494923341141e-1
    1e4 0.15707963267948966 0 -1.2678959286248706342e+2
    1e6 -2.5118864315095876e-05 -7.1339054596254114801e-1 -6.7330549117044743291e-1
    1e6 0.03162277660168394 0 -5.0433198169303111487e+2
  ")
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    lo <- pvm(r$theta, 0, r$kappa)
    up <- pvm(r$theta, 0, r$kappa, lower.tail = FALSE)
    expect_lt(abs(lo - exp(r$log_lower)), 1e-8)
    expect_lt(abs(up - exp(r$log_upper)), 1e-8)
    # 1e-5 relative down to probabilities of 1e-100; below, the order of magnitude.
    tol <- function(l) if (l >= log(1e-100)) 1e-5 else 1
    expect_lt(abs(pvm(r$theta, 0, r$kappa, log.p = TRUE) - r$log_lower), tol(r$log_lower),
              label = sprintf("lower, row %d", i))
    expect_lt(abs(pvm(r$theta, 0, r$kappa, FALSE, TRUE) - r$log_upper), tol(r$log_upper),
              label = sprintf("upper, row %d", i))
  }
})

test_that("a vector kappa is served group by group as scalar calls are", {
  th <- c(-2, -0.3, 0.1, 1, 2.5, 3)
  k <- c(1, 10, 1, 0, 10, 1e4)
  p <- c(1e-20, 0.2, 0.5, 0.7, 0.99, 1 - 1e-12)
  scalar <- function(f, x, ...) mapply(function(x, k) f(x, 0.4, k, ...), x, k)
  expect_identical(dvm(th, 0.4, k), scalar(dvm, th))
  expect_identical(pvm(th, 0.4, k), scalar(pvm, th))
  expect_identical(pvm(th, 0.4, k, lower.tail = FALSE), scalar(pvm, th, lower.tail = FALSE))
  expect_identical(qvm(p, 0.4, k), scalar(qvm, p))
  expect_identical(qvm(log(p), 0.4, k, FALSE, TRUE), scalar(qvm, log(p), FALSE, TRUE))
})

test_that("past one chunk, one call over the whole vector equals the chunked calls", {
  # A scalar kappa takes the whole vectors in one compiled call; a recycled mu or a vector kappa
  # (of equal values here) keeps .vcall's chunks of 4096. Missing, invalid and named elements
  # must come back the same either way.
  n <- 10001L
  set.seed(3)
  th <- stats::setNames(runif(n, -4, 4), paste0("a", seq_len(n)))
  th[c(7L, 5000L, n)] <- c(NA, NaN, Inf)
  p <- runif(n)
  p[c(3L, 4097L, 9000L)] <- c(NA, 0, 1.5)
  cases <- list(
    pvm = list(f = pvm, x = th, extra = list()),
    pvm_upper_log = list(f = pvm, x = th, extra = list(lower.tail = FALSE, log.p = TRUE)),
    plavm = list(f = plavm, x = th, extra = list()),
    qvm = list(f = qvm, x = p, extra = list()),
    qvm_upper = list(f = qvm, x = p, extra = list(lower.tail = FALSE)),
    qlavm = list(f = qlavm, x = p, extra = list())
  )
  for (nm in names(cases)) {
    cs <- cases[[nm]]
    call <- function(mu, kappa) {
      expect_one_nan_warning(do.call(cs$f, c(list(cs$x, mu, kappa), cs$extra)))
    }
    whole <- call(0.3, 2)
    expect_identical_na(whole, call(c(0.3, 0.3, 0.3), 2), info = nm)
    expect_identical_na(whole, call(0.3, rep(2, n)), info = nm)
    expect_identical(names(whole), names(cs$x), info = nm)
  }
})

test_that("random values: table quantiles of runif draws for one kappa, Best-Fisher for several", {
  mu <- c(0, 1, -2, 0.5, 3, 0)
  for (k in list(3, rep(3, 6))) {
    set.seed(11)
    r <- rvm(6, mu, k)
    after <- runif(1)
    set.seed(11)
    u <- runif(6)
    expect_identical(r, qvm(u, mu, 3, exact = FALSE), info = length(k))
    expect_identical(runif(1), after, info = length(k))
  }
  # Many draws: the guide in front of the table search finds the binary search's bracket.
  g <- vm_grid(3)
  set.seed(2)
  r <- rvm(5e4, 0.5, 3)
  set.seed(2)
  expect_identical(r, ormat_call("Ormat_C_rvm", 5e4L, rep(0.5, 5e4), g$angle, g$logit))
  # Distinct kappa: reproducible, NA and invalid kappa in place, values in [mu - pi, mu + pi].
  k <- c(1, 10, NA, 0, -1, 1e4)
  set.seed(3)
  r <- suppressWarnings(rvm(6, mu, k))
  set.seed(3)
  expect_identical(suppressWarnings(rvm(6, mu, k)), r)
  expect_identical(is.na(r), c(FALSE, FALSE, TRUE, FALSE, TRUE, FALSE))
  expect_true(is.nan(r[5]) && !is.nan(r[3]))
  expect_warning(rvm(2, 0, c(1, -1)), "NaNs produced")
  expect_true(all(abs(r - mu)[-c(3, 5)] <= pi))
})

test_that("Best-Fisher draws follow the law at every concentration", {
  # Kolmogorov-Smirnov on the probability transform, per kappa: each draw has its own kappa
  # (alternating with a second value, so the sampler's constants change every time). From the
  # uniform limit through the normal regime to the largest doubles; at 1e300 the exact pvm is
  # the normal law in 2 sqrt(kappa) sin(theta/2). Location 0, so that the tiny angles of large
  # kappa are not rounded into mu.
  set.seed(20)
  for (k in c(1e-300, 1e-6, 0.3, 2, 40, 1e3, 1e8, 1e300, 1.7e308)) {
    kk <- rep(c(k, 5), 2000)
    x <- rvm(4000, 0, kk)[kk == k]
    u <- if (k > 1e300) stats::pnorm(2 * sqrt(k) * sin(x / 2)) else pvm(x, 0, k)
    expect_gt(suppressWarnings(ks.test(u, "punif"))$p.value, 1e-3, label = format(k))
  }
})

test_that("without wrapping, angles beyond +-pi, infinite ones included, give 0 and 1 silently", {
  q <- c(-Inf, -10, -4, 4, 10, Inf)
  below <- c(TRUE, TRUE, TRUE, FALSE, FALSE, FALSE)
  for (lt in c(TRUE, FALSE)) {
    want <- as.numeric(if (lt) !below else below)
    expect_silent(got <- pvm(q, mu = 0.5, kappa = 3, lower.tail = lt, wrap = FALSE))
    expect_identical(got, want, label = paste("lower.tail", lt))
    expect_identical(pvm(q, mu = 0.5, kappa = 3, lower.tail = lt, log.p = TRUE, wrap = FALSE),
                     log(want))
  }
  # Infinite angle and infinite location leave no difference to judge.
  expect_warning(v <- pvm(Inf, mu = Inf, wrap = FALSE), "NaNs produced")
  expect_true(is.nan(v))
})

test_that("dvm and dlavm are finite for every finite kappa, up to the largest double", {
  # Above about 9e307 the factor -2 kappa overflows; there the exponent is formed as kappa s^2
  # first. The log density at the mode is -log(2 pi) - log(I0e(kappa)), about
  # log(kappa)/2 - log(2 pi)/2; a step of 1e-154 (s^2 kappa about 1/4) costs half a unit.
  for (k in c(9e307, .Machine$double.xmax)) {
    at <- c(0, 1e-154, 1e-150, 1)
    s <- sin(at / 2)
    want <- -2 * (k * s * s) - log(2 * pi) - log(bessel_i(k, 0, TRUE))
    expect_silent(got <- dvm(at, 0, k, log = TRUE))
    expect_equal(got, want, tolerance = 1e-14)
    expect_identical(dlavm(at, 0, k, log = TRUE), got)
  }
  # Below the overflow nothing moves: the interface routine's values to the bit.
  k <- c(0, 2, 1e300, 8.9e307)
  x <- c(-3, 0, 1e-160, 2)
  expect_identical(dvm(x, 0.1, k), ormat_call("Ormat_C_dvm", x, rep(0.1, 4), k, FALSE))
})
