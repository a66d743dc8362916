# pvm, qvm, plavm, qlavm at full precision against mpmath (ref/vm_exact.tsv, made by
# ref/gen_vm_exact.py), for every kappa from 0 to the largest double.

read_exact_ref <- function() {
  ref <- utils::read.delim(test_path("ref", "vm_exact.tsv"), colClasses = "character")
  for (nm in names(ref)[-1L]) ref[[nm]] <- as.numeric(ref[[nm]])
  ref
}

# What double precision allows at a row, on the plain scale: 1e-14, plus the rounding of the
# log probability where the density enters on the log scale (exp(l) carries l's last bit, about
# 1.1e-16 |l|; 4 eps |l| as allowed), plus, for theta - mu outside [-pi, pi), the rounding of
# the reduced angle (a few eps of pi) times d log P / d theta = f / P.
plain_tol <- function(r, lp, lower) {
  tol <- 1e-14 + 4 * .Machine$double.eps * abs(lp)
  if (r$family == "vm" && abs(r$theta - r$mu) > pi) {
    d <- r$theta - r$mu
    d <- d - 2 * pi * round(d / (2 * pi))
    rho <- exp(dvm(if (lower) d else -d, 0, r$kappa, log = TRUE) - lp)
    tol <- tol + rho * 4 * .Machine$double.eps * pi
  }
  tol
}

test_that("both tails are right to the last digits for every kappa, plain and log", {
  ref <- read_exact_ref()
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    # The reference is the law at theta - mu itself; with wrap = TRUE the double below pi is
    # the cut of the circle, so rows inside [-pi, pi] are read without wrapping.
    f <- if (r$family == "vm") {
      function(...) pvm(r$theta, r$mu, r$kappa, ..., wrap = abs(r$theta - r$mu) > pi)
    } else {
      function(...) plavm(r$theta, r$mu, r$kappa, ...)
    }
    lab <- sprintf("%s kappa %g theta %.17g mu %g", r$family, r$kappa, r$theta, r$mu)
    for (lower in c(TRUE, FALSE)) {
      lp <- if (lower) r$log_lower else r$log_upper
      if (lp == -Inf) {
        # log P below the most negative double (kappa near the largest double, far tail)
        expect_identical(f(lower.tail = lower, log.p = TRUE), -Inf, label = lab)
        next
      }
      # log.p: 1e-13 max(1, |log p|) everywhere, deep tails included.
      expect_lte(abs(f(lower.tail = lower, log.p = TRUE) - lp), 1e-13 * max(1, abs(lp)),
                 label = paste(lab, lower, "log"))
      if (lp >= log(1e-300)) {
        expect_lte(abs(f(lower.tail = lower) - exp(lp)) / exp(lp), plain_tol(r, lp, lower),
                   label = paste(lab, lower))
      }
    }
  }
})

test_that("many distinct kappa are served without tables to the same accuracy", {
  ref <- read_exact_ref()
  ref <- ref[ref$family == "vm" & ref$mu == 0 & abs(ref$theta) < 3.1415926535897, ]
  for (lower in c(TRUE, FALSE)) {
    lp <- if (lower) ref$log_lower else ref$log_upper
    got <- pvm(ref$theta, 0, ref$kappa, lower.tail = lower, log.p = TRUE)
    expect_identical(got[lp == -Inf], lp[lp == -Inf])
    fin <- lp > -Inf
    expect_lte(max(abs(got - lp)[fin] / pmax(1, abs(lp[fin]))), 1e-13)
    use <- lp >= log(1e-300)
    p <- pvm(ref$theta, 0, ref$kappa, lower.tail = lower)[use]
    expect_lte(max(abs(p - exp(lp[use])) / exp(lp[use]) /
                     (1e-14 + 4 * .Machine$double.eps * abs(lp[use]))), 1)
  }
  lav <- read_exact_ref()
  lav <- lav[lav$family == "lavm", ]
  got <- plavm(lav$theta, lav$mu, lav$kappa, log.p = TRUE)
  expect_lte(max(abs(got - lav$log_lower) / pmax(1, abs(lav$log_lower))), 1e-13)
})

test_that("the table's path and the table-free path agree at random angles", {
  # Two independent quadratures (from the table's nearest node; from -pi on the law's own
  # scale) agree to rounding wherever the angle falls, e.g. near kappa = 100's logit inflection
  # around -pi/2, where the table's nodes are far apart.
  lower <- function(x, k, table) {
    ormat_call("Ormat_C_pvm_exact", x, 0, k, table, TRUE, TRUE, FALSE, FALSE)
  }
  set.seed(21)
  for (k in c(1e-3, 0.3, 3, 6, 30, 100, 1e3, 1e5, 1e9)) {
    x <- -c(stats::runif(2000, 0, pi), 10^stats::runif(500, -10, 0.49))
    a <- lower(x, k, NULL)
    b <- lower(x, k, vm_grid(k))
    expect_lte(max(abs(a - b) / pmax(1, abs(b))), 1e-14, label = paste("kappa", k))
  }
})

# Largest |log P(x) - target| / allowance over quantiles of random probabilities: the allowance
# is 1e-13 (relative, or times max(1, |log p|) on the log scale), or the change of P over two
# ulps of the returned angle, when the angles' spacing is coarser than that.
quantile_misfit <- function(q, p_fun, d_fun, kappa, n = 3000) {
  worst <- 0
  for (lower in c(TRUE, FALSE)) {
    for (lg in c(FALSE, TRUE)) {
      p <- if (lg) -10^stats::runif(n, -3, 7) else c(stats::runif(n), 10^stats::runif(n, -300, 0))
      x <- q(p, kappa, lower, lg)
      back <- p_fun(x, kappa, lower, lg)
      lb <- if (lg) back else log(back)
      scale <- if (lg) pmax(1, abs(p)) else p
      rho <- exp(d_fun(x, kappa) - lb)
      allow <- 1e-13 + 2 * .Machine$double.eps * pmax(abs(x), 1e-300) * rho / (if (lg) scale else 1)
      # Beyond the ends of the circle (p below the mass of the sliver next to -pi) the answer is
      # the end itself.
      inside <- abs(x) < 3.1415926535897
      worst <- max(worst, (abs(back - p) / scale / allow)[inside])
    }
  }
  worst
}

test_that("quantiles return the angle whose exact probability is the one asked for", {
  set.seed(20)
  # log f of the centred law; above 1e10 from the asymptotic log I0, formed without overflow
  logdens <- function(x, k) {
    s <- sin(x / 2)
    big <- -(2 * s) * (k * s) - log(2 * pi) + 0.5 * (log(2 * pi) + log(k)) - log1p(1 / (8 * k))
    ifelse(k >= 1e10, big, dvm(x, 0, pmin(k, 1e10), log = TRUE))
  }
  for (k in c(0, 1e-6, 0.5, 2, 10, 100, 1e4, 1e6, 1e12, 1e30, 1.79e308)) {
    m <- quantile_misfit(
      function(p, k, lower, lg) qvm(p, 0, k, lower.tail = lower, log.p = lg),
      function(x, k, lower, lg) pvm(x, 0, k, lower.tail = lower, log.p = lg, wrap = FALSE),
      logdens, k)
    expect_lte(m, 1, label = paste("qvm, kappa", k))
  }
  # lavm: the probability at the returned angle is that of the von Mises angle phi it maps from.
  for (k in c(0.5, 20, 1e5)) {
    for (mu in c(-2, 0.7)) {
      p <- c(stats::runif(500), 10^stats::runif(500, -200, 0))
      x <- qlavm(p, mu, k)
      back <- plavm(x, mu, k)
      # the change of P over two ulps of the angle either side
      step <- 2 * .Machine$double.eps * abs(x)
      spread <- abs(plavm(x + step, mu, k) - plavm(x - step, mu, k)) / back
      allow <- 1e-13 + spread
      ok <- abs(x) < 3.14159265358
      expect_lte(max((abs(back - p) / p / allow)[ok]), 1, label = paste("qlavm", k, mu))
    }
  }
  # A vector of many distinct kappa inverts as exactly.
  k <- 10^stats::runif(200, -3, 8)
  p <- 10^stats::runif(200, -250, 0)
  x <- qvm(p, 0, k)
  expect_lte(max(abs(pvm(x, 0, k) - p) / p / (1e-13 + 2e-16 * abs(x) * exp(logdens(x, k)) / p)), 1)
  # ... in both tails and on the log scale, a concentration per element.
  m <- quantile_misfit(
    function(p, k, lower, lg) qvm(p, 0, k, lower.tail = lower, log.p = lg),
    function(x, k, lower, lg) pvm(x, 0, k, lower.tail = lower, log.p = lg, wrap = FALSE),
    logdens, 10^stats::runif(6000, -3, 9))
  expect_lte(m, 1, label = "qvm, many kappa")
})

test_that("near the median the quantile keeps the relative accuracy of its small angle", {
  # p = 1/2 - delta for delta from 1e-13 to 1e-5 (ref/vm_median.tsv, made by
  # ref/gen_vm_median.py): the centred angle is about delta / f(0), as small as 1e-15, and the
  # round trip through pvm cannot judge it (F next to 1/2 moves by an ulp over many ulps of the
  # angle). Allowed: 4 eps relative, the angle's own rounding and that of the last steps.
  ref <- utils::read.delim(test_path("ref", "vm_median.tsv"), colClasses = "character")
  for (nm in names(ref)) ref[[nm]] <- as.numeric(ref[[nm]])
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    lab <- sprintf("kappa %g, p = 1/2 - %.3g", r$kappa, 0.5 - r$p)
    expect_lte(abs(qvm(r$p, 0, r$kappa) - r$y), 4 * .Machine$double.eps * abs(r$y), label = lab)
    expect_lte(abs(qvm(r$p, 0, r$kappa, lower.tail = FALSE) + r$y),
               4 * .Machine$double.eps * abs(r$y), label = paste(lab, "upper"))
  }
})

test_that("quantiles near the median keep the small angle's accuracy without tables too", {
  # The fixture above in one call with more than four distinct kappa (five leading values make
  # the chunk table-free): the same 4 eps relative of the angle.
  ref <- utils::read.delim(test_path("ref", "vm_median.tsv"), colClasses = "character")
  for (nm in names(ref)) ref[[nm]] <- as.numeric(ref[[nm]])
  lead <- seq_len(5)
  for (lower in c(TRUE, FALSE)) {
    got <- qvm(c(rep(0.3, 5), ref$p), 0, c(lead, ref$kappa), lower.tail = lower)[-lead]
    want <- if (lower) ref$y else -ref$y
    expect_lte(max(abs(got - want) / abs(want)), 4 * .Machine$double.eps, label = paste("lower", lower))
  }
})

test_that("many distinct kappa give the quantiles of one kappa at a time", {
  # Six concentrations in one call (no tables) against each alone (the table's path): both are
  # within 1e-13 of the exact quantile in probability, so the angles differ by at most
  # 2e-13 P / f (P the probability on the smaller tail) or a few ulps.
  set.seed(22)
  k <- rep(c(0.7, 3, 25, 400, 5e4, 3e7), length.out = 600)
  p <- c(stats::runif(400), 10^stats::runif(200, -200, 0))
  many <- qvm(p, 0, k)
  one <- numeric(length(p))
  for (kk in unique(k)) one[k == kk] <- qvm(p[k == kk], 0, kk)
  small <- pmin(p, 1 - p)
  dens <- dvm(one, 0, k)
  expect_lte(max(abs(many - one) / (2e-13 * small / dens + 4 * .Machine$double.eps * abs(one))), 1)
})

test_that("no kappa up to the largest double errors or warns, and none leaks a warning", {
  kappas <- c(163.7, 2.9e3, 3.1e45, 4.8e302, 1e308, 1.79e308)
  for (k in kappas) {
    expect_no_warning(expect_no_error({
      g <- vm_grid(k)
      p <- pvm(c(-3, -1e-160, 0, 2), 0, k)
      lp <- pvm(c(-3, 2), 0, k, lower.tail = FALSE, log.p = TRUE)
      q <- qvm(c(1e-300, 0.3, 0.5), 1, k)
      pt <- pvm(c(-3, 0.1), 0, k, exact = FALSE)
      pl <- plavm(c(-1, 1), 0.5, k)
      ql <- qlavm(0.2, 0.5, k)
      r <- rvm(3, 0, k)
      rl <- rlavm(3, 0.5, k)
      rv <- rvm(6, 0, c(k, 2, 3, 4, 5, 6))
    }))
    expect_false(is.unsorted(g$angle, strictly = TRUE))
    expect_true(all(is.finite(c(p, q, pt, pl, ql, r, rl, rv))), label = paste("kappa", k))
    # log P(Theta > 2) at kappa 1.79e308 is below the most negative double: -Inf.
    expect_false(anyNA(lp))
    expect_identical(p[3], 0.5)
  }
})

test_that("theta - mu is reduced without rounding through pi, so large kappa keeps its digits", {
  # At kappa = 1e30, theta = -1 / sqrt(kappa) is one standard deviation below the mode.
  for (k in c(1e20, 1e30)) {
    th <- -1 / sqrt(k)
    for (w in c(TRUE, FALSE)) {
      expect_equal(pvm(th, 0, k, wrap = w), pnorm(-1), tolerance = 1e-14)
      expect_equal(pvm(th, 0, k, lower.tail = FALSE, wrap = w), pnorm(1), tolerance = 1e-14)
    }
  }
  # Whole turns added to theta change nothing but the rounding of the reduced angle.
  th <- c(-3, -0.4, 0.2, 2.9)
  for (turns in c(1, -7, 1e5)) {
    expect_equal(pvm(th + 2 * pi * turns, 0, 3), pvm(th, 0, 3),
                 tolerance = 1e-15 * abs(turns) * 2 * pi * 3 + 1e-14)
  }
  # Without wrapping, beyond -pi and pi the probabilities are exactly 0 and 1.
  expect_identical(pvm(c(-4, 4), 0, 2, wrap = FALSE), c(0, 1))
  expect_identical(pvm(c(-4, 4), 0, 2, wrap = FALSE, lower.tail = FALSE, log.p = TRUE),
                   c(0, -Inf))
  # With wrapping, the cut: F(mu - pi) and F(mu + pi) are (next to) 0.
  expect_lt(pvm(1 + pi, 1, 2), 1e-15)
  expect_lt(pvm(1 - pi, 1, 2), 1e-15)
})

test_that("the far tail on the log scale is exact, not within a factor of 2", {
  # mpmath: log F(-3) at kappa = 1e6 (a row of ref/vm_exact.tsv); the table alone gave
  # -1986237.
  lf <- as.numeric("-0x1.e5d6e5d773228p+20")
  expect_equal(pvm(-3, 0, 1e6, log.p = TRUE), lf, tolerance = 1e-14)
  expect_equal(qvm(lf, 0, 1e6, log.p = TRUE), -3, tolerance = 1e-14)
})

test_that("exact = FALSE is the table answer, close to the exact one", {
  th <- seq(-3, 3, by = 0.25)
  for (k in c(0.5, 10, 1e3)) {
    g <- vm_grid(k)
    expect_identical(pvm(th, 0, k, exact = FALSE),
                     .Call("Ormat_C_pvm", th, double(length(th)), 0L, FALSE, g$angle, g$logit,
                           PACKAGE = "Ormathic"))
    # The documented accuracy of the table: 1e-8 absolute, 1e-5 relative above 1e-100.
    ex <- pvm(th, 0, k)
    tb <- pvm(th, 0, k, exact = FALSE)
    expect_lt(max(abs(tb - ex)), 1e-8)
    use <- ex > 1e-100
    expect_lt(max(abs(tb / ex - 1)[use]), 1e-5)
  }
})
