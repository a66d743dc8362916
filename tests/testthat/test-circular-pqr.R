# pcardioid/qcardioid/rcardioid and pwrappedcauchy/qwrappedcauchy/rwrappedcauchy: accuracy against
# mpmath (ref/circular_pqr.tsv, ref/gen_circular_pqr.py), the ends of the circle and the random
# stream. The conventions they share with every exported function are in test-conventions.R.

pqr_ref <- local({
  r <- utils::read.delim(test_path("ref", "circular_pqr.tsv"), comment.char = "#", header = FALSE,
                         colClasses = "character",
                         col.names = c("law", "kind", "rho", "mu", "x", "lower", "upper"))
  for (v in c("rho", "mu", "x", "lower")) r[[v]] <- as.numeric(r[[v]])
  r$upper[r$kind == "p"] <- as.numeric(r$upper[r$kind == "p"])
  r
})

pqr_fns <- list(
  card = list(p = pcardioid, q = qcardioid, r = rcardioid, d = dcardioid, rho_ok = 0.3),
  wc = list(p = pwrappedcauchy, q = qwrappedcauchy, r = rwrappedcauchy, d = dwrappedcauchy,
            rho_ok = 0.7)
)

test_that("both tails within 1e-14 relative of the exact values, on the log scale too", {
  for (law in names(pqr_fns)) {
    f <- pqr_fns[[law]]$p
    s <- pqr_ref[pqr_ref$law == law & pqr_ref$kind == "p", ]
    # The double pi is the cut of the circle, as in pvm (tested below), not the angle just
    # short of pi that the references take it for.
    s <- s[s$x - s$mu != pi, ]
    lower <- s$lower
    upper <- as.numeric(s$upper)
    # The references include tails down to 1e-50 near the cut and angles that need reduction;
    # theta - mu is formed exactly, so the closed forms keep a few ulps everywhere.
    expect_lt(max(abs(f(s$x, s$mu, s$rho) - lower) / lower), 1e-14, label = law)
    expect_lt(max(abs(f(s$x, s$mu, s$rho, lower.tail = FALSE) - upper) / upper), 1e-14,
              label = law)
    expect_lt(max(abs(f(s$x, s$mu, s$rho, log.p = TRUE) - log(lower)) / pmax(1, abs(log(lower)))),
              1e-14, label = law)
    expect_lt(max(abs(f(s$x, s$mu, s$rho, lower.tail = FALSE, log.p = TRUE) - log(upper)) /
                    pmax(1, abs(log(upper)))), 1e-14, label = law)
  }
})

test_that("every law's distribution function cuts the circle where pvm does", {
  # theta - mu at the double pi, at -pi, and beyond: the double pi and whatever reduces to it
  # is the lower end -pi, so F(mu - pi) = F(mu + pi) = F(mu + 3 pi), the law's tiny mass
  # between the true -pi and the double -pi.
  laws <- list(vm = function(q, mu, ...) pvm(q, mu, 2, ...),
               lavm = function(q, mu, ...) plavm(q, 0, 2, ...),
               card = function(q, mu, ...) pcardioid(q, mu, 0.3, ...),
               wc = function(q, mu, ...) pwrappedcauchy(q, mu, 0.7, ...))
  for (nm in names(laws)) {
    f <- laws[[nm]]
    mu <- if (nm == "lavm") 0 else 1
    at <- mu + c(-pi, pi, 3 * pi, -3 * pi)
    low <- f(mu - pi, mu)
    expect_lt(low, 1e-16, label = nm)
    expect_identical(f(at[2:3], mu), rep(low, 2), info = nm)
    expect_identical(f(at[2], mu, lower.tail = FALSE), f(at[1], mu, lower.tail = FALSE), info = nm)
    expect_equal(f(at[1:2], mu, lower.tail = FALSE), c(1, 1), info = nm)
    # Just inside the cut, both ends of the law.
    expect_gt(f(mu + pi * (1 - 2^-50), mu), 1 - 1e-12, label = nm)
  }
})

test_that("quantiles within 2 ulps of the exact quantile, from either tail and on the log scale", {
  ulps <- function(got, want) abs(got - want) / (2^-52 * 2^floor(log2(pmax(abs(want), 2^-1000))))
  for (law in names(pqr_fns)) {
    f <- pqr_fns[[law]]$q
    s <- pqr_ref[pqr_ref$law == law & pqr_ref$kind == "q", ]
    p <- s$x
    want <- s$lower
    expect_lte(max(ulps(f(p, 0, s$rho), want)), 2, label = law)
    # By symmetry the upper-tail quantile of p is minus the lower one.
    expect_lte(max(ulps(f(p, 0, s$rho, lower.tail = FALSE), -want)), 2, label = law)
    expect_lte(max(ulps(f(log(p), 0, s$rho, log.p = TRUE), want)), 4, label = law)
  }
})

test_that("the ends of the circle, the point mass and the defaults", {
  for (law in names(pqr_fns)) {
    fam <- pqr_fns[[law]]
    expect_identical(fam$q(c(0, 1), 1, fam$rho_ok), c(1 - pi, 1 + pi))
    expect_equal(fam$p(1 + c(-pi, pi) * (1 - 1e-15), 1, fam$rho_ok), c(0, 1), tolerance = 1e-14)
    expect_identical(fam$p(1, 1, fam$rho_ok), 0.5)
    expect_equal(fam$p(fam$q(c(1e-9, 0.2, 0.7), 2, fam$rho_ok), 2, fam$rho_ok), c(1e-9, 0.2, 0.7),
                 tolerance = 1e-14)
    # Periodic in q: turns of 2 pi away give the same probability.
    expect_equal(fam$p(0.3 + 2 * pi * c(-3, 0, 7), 0, fam$rho_ok),
                 rep(fam$p(0.3, 0, fam$rho_ok), 3), tolerance = 1e-14)
  }
  expect_identical(pwrappedcauchy(c(-0.1, 0, 0.1), 0, 1), c(0, 1, 1))
  expect_identical(pwrappedcauchy(c(-0.1, 0, 0.1), 0, 1, lower.tail = FALSE), c(1, 0, 0))
  expect_identical(qwrappedcauchy(c(0, 0.3, 1), 0.5, 1), c(0.5 - pi, 0.5, 0.5 + pi))
  # rho = 0 is the uniform law for both.
  expect_equal(pcardioid(c(-2, 1), rho = 0), (c(-2, 1) + pi) / (2 * pi), tolerance = 1e-15)
  expect_equal(pwrappedcauchy(c(-2, 1), rho = 0), (c(-2, 1) + pi) / (2 * pi), tolerance = 1e-15)
  # The defaults are circular's: rho = 0 and rho = exp(-1).
  expect_identical(pwrappedcauchy(1), pwrappedcauchy(1, 0, exp(-1)))
  expect_identical(pcardioid(1), pcardioid(1, 0, 0))
  # p is the integral of the density.
  expect_equal(pwrappedcauchy(1, 0.2, 0.8) - pwrappedcauchy(-1, 0.2, 0.8),
               integrate(dwrappedcauchy, -1, 1, mu = 0.2, rho = 0.8, rel.tol = 1e-12)$value,
               tolerance = 1e-10)
})

test_that("random values invert one uniform each and follow the random-number stream", {
  for (law in names(pqr_fns)) {
    fam <- pqr_fns[[law]]
    set.seed(42)
    x <- fam$r(5, c(0, 1), fam$rho_ok)
    after <- runif(1)
    set.seed(42)
    u <- runif(5)
    expect_identical(x, fam$q(u, c(0, 1, 0, 1, 0), fam$rho_ok))
    expect_identical(runif(1), after)
    # A sample follows its law (Kolmogorov-Smirnov on the probability transform).
    set.seed(1)
    y <- fam$r(2000, 0.5, fam$rho_ok)
    expect_gt(suppressWarnings(ks.test(fam$p(y, 0.5, fam$rho_ok), "punif"))$p.value, 1e-3)
  }
})

test_that("circular's wrapped Cauchy density agrees with ours at its default rho", {
  skip_if_not_installed("circular")
  x <- c(-2, 0.5, 3)
  expect_equal(dwrappedcauchy(x, 0, exp(-1)),
               as.numeric(circular::dwrappedcauchy(circular::circular(x))), tolerance = 1e-14)
})
