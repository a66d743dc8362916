# Accuracy of the five priors against high-precision references (ref/pc_priors.tsv, made by
# ref/gen_pc_priors.py with mpmath), and the consistency of density, distribution function and
# quantile with each other.
#
# Log densities and log distribution functions are compared by absolute difference, which is the
# relative error on the natural scale; quantiles by relative difference. The bound is 1e-11 except
# where the formulas themselves cancel; there the bound adds the error model of that cancellation
# (with a safety factor of 4 over the leading term):
# - vm0, exact branch: KLD = (kappa*A - kappa) - log(I0e) is formed from terms of size 1 and kappa,
#   so its absolute error is about eps*(2 + kappa): relative eps*(2 + kappa)/KLD in KLD, half that
#   in d. The quantile multiplies d's error by 1/(dlog d/dlog kappa), about 1 + 4*KLD.
# - both von Mises priors: A' = 1 - A^2 - A/kappa cancels to 1/(2 kappa^2), about eps*2*kappa^2
#   relative in the density.
# - vminf, exact branch: 1 - A cancels to 1/(2 kappa), about eps*2*kappa relative in 1 - A, half
#   in d, twice d's error in the quantile. Just above the atom at kappa = 0, d = 1 - kappa/4 and
#   the target distance is -log(p)/lambda: the spacing of the doubles p (eps/lambda in the
#   distance) and the rounding of log(-log p) - log(lambda) fix kappa only to an absolute error of
#   about 4*eps*(1/lambda + 1 + 2*|log(lambda)|).
# - card, exact branch near rho = 1/2: D = a - s + log1p(s) cancels to s^3/3 with an absolute
#   error of about 2*eps*s, so d has about 3*eps/s^2 relative error.
# - card, quantile just above its atom at rho = 0: log p and the atom's log -lambda*d_max are each
#   rounded, so rho has an absolute error of about eps*(1 + lambda*d_max)*d_max/lambda.

eps <- .Machine$double.eps

pc_ref <- local({
  ref <- utils::read.delim(test_path("ref", "pc_priors.tsv"), colClasses = "character")
  ref$lambda <- as.numeric(ref$lambda_hex)
  ref$x <- as.numeric(ref$x_hex)
  ref$ref <- as.numeric(ref$ref)
  ref
})

# The branch a family's distance takes at x (the density of vm0 below 1e-4 aside).
pc_region <- function(family, x) {
  if (family %in% c("vm0", "vminf")) {
    t <- log(x)
    if (t > 11.512925464970229) return("asymptotic")
    if (family == "vm0" && t < -9.210340371976184) return("small")
    return("exact")
  }
  if (family == "card") return(if (sqrt((1 - 2 * x) * (1 + 2 * x)) < 1e-3) "series" else "exact")
  if (x < 1e-4) "series" else if (family == "wc") "log" else "exact"
}

vm0_kld <- function(kappa) ifelse(kappa < 1, kappa^2 / 4, pmax(0.2, 0.5 * log(kappa) + 0.42))

# Tolerance of one reference row; `at` is the kappa or rho the row is about (the argument for d
# and p rows, the reference itself for quantile rows).
pc_tolerance <- function(family, kind, region, lambda, at) {
  base <- 1e-11
  # rho >= 1e-4: log1p(-rho) + log1p(rho) cancels to -rho^2, about eps/rho relative.
  if (family == "wc" && region == "log") base <- base + 4 * eps / at
  quant <- kind %in% c("q", "qlog")
  extra <- 0
  # The bisection compares distances on both sides of the switch at 1e5, so quantiles just
  # above it inherit the exact branch's error.
  if (family == "vm0" && (region == "exact" || (quant && at < 1.001e5))) {
    rd <- eps * (2 + at) / (2 * vm0_kld(at))
    extra <- switch(kind,
      logd = (1 + lambda * sqrt(vm0_kld(at))) * rd + 2 * eps * at^2,
      logp = rd,
      rd * (1 + 4 * vm0_kld(at)))
  }
  if (family == "vminf" && (region == "exact" || (quant && at < 1.001e5))) {
    rd <- eps * at
    d <- min(1, 1 / sqrt(2 * at))
    extra <- switch(kind,
      logd = (1 + lambda * d) * rd + 2 * eps * at^2,
      logp = lambda * d * rd,
      2 * rd + eps * (1 / lambda + 1 + 2 * abs(log(lambda))) / at)
  }
  if (family == "card" && region == "exact") {
    s <- sqrt((1 - 2 * at) * (1 + 2 * at))
    rd <- 3 * eps / s^2
    extra <- switch(kind,
      logd = (1 + lambda) * rd,
      logp = lambda * rd,
      eps * (1 + lambda * 0.8325546111576977) * 0.8325546111576977 / lambda / at)
  }
  base + 4 * extra
}

pc_ref_errors <- function(ref) {
  got <- numeric(nrow(ref))
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    what <- switch(r$kind, logd = "d", logp = "p", q = "q", qlog = "q")
    got[i] <- pc_call(what, r$family, r$x, r$lambda, r$kind != "q")
  }
  ifelse(ref$kind %in% c("logd", "logp"),
         ifelse(got == ref$ref, 0, abs(got - ref$ref)),
         abs(got / ref$ref - 1))
}

test_that("densities, distribution functions and quantiles match the mpmath references", {
  ref <- pc_ref
  ref$err <- pc_ref_errors(ref)
  at <- ifelse(ref$kind %in% c("q", "qlog"), ref$ref, ref$x)
  ref$tol <- mapply(pc_tolerance, ref$family, ref$kind, ref$region, ref$lambda, at)
  for (i in seq_len(nrow(ref))) {
    r <- ref[i, ]
    expect_lte(r$err, r$tol,
               label = sprintf("%s %s (%s) lambda = %g, x = %.17g: error", r$family, r$kind,
                               r$region, r$lambda, r$x))
  }
})

test_that("the values quoted for the von Mises priors", {
  # d = 0.458776 for vm0 at kappa = 1 and 0.744050 for vminf, read back from the distribution
  # functions.
  expect_equal(-log1p(-pc_call("p", "vm0", 1, 1, FALSE)), 0.458776, tolerance = 2e-6)
  expect_equal(-log(pc_call("p", "vminf", 1, 1, FALSE)), 0.744050, tolerance = 2e-6)
  expect_equal(pc_call("d", "vm0", c(1, 0.5), c(1, 2), FALSE), c(0.244092, 0.572671),
               tolerance = 2e-6)
  expect_equal(pc_call("p", "vm0", c(1, 0.5), c(1, 2), FALSE), c(0.367943, 0.386560),
               tolerance = 2e-6)
  expect_equal(pc_call("d", "vminf", c(1, 0.5), c(1, 2), FALSE), c(0.113151, 0.0919362),
               tolerance = 2e-6)
  expect_equal(pc_call("p", "vminf", c(1, 0.5), c(1, 2), FALSE), c(0.475186, 0.175399),
               tolerance = 2e-6)
  # The vm0 density below kappa = 1e-4 where lambda*kappa is not small: the distance's own
  # branch, not the Taylor polynomial about kappa = 0 (which would give about 2.5e4 here).
  expect_equal(pc_call("d", "vm0", 5e-5, 1e5, FALSE), 4104.2499307, tolerance = 1e-9)
})

test_that("the vm0 density's small-kappa polynomial has the right fourth- and fifth-order terms", {
  # At lambda = 100 and kappa just below 1e-4 (lambda*kappa at its limit 0.01) the fourth-order
  # coefficient 1195 l/36864 + 3 l^3/512 + l^5/768 in place of the right
  # 1195 l/36864 - 15 l^3/512 + l^5/768 would move the density by about 7e-14 relative.
  r <- pc_ref[pc_ref$family == "vm0" & pc_ref$kind == "logd" & pc_ref$region == "poly" &
                pc_ref$lambda == 100, ]
  expect_gt(nrow(r), 0)
  got <- pc_call("d", "vm0", r$x, r$lambda, TRUE)
  expect_true(all(abs(got - r$ref) < 1e-14))
  poly <- function(k, l, c4, c5) {
    log(l / 2 + k * (-l^2 / 4 + k * (l^3 / 16 - 9 * l / 64 + k * (3 * l^2 / 32 - l^4 / 96 +
      k * (c4 + k * c5)))))
  }
  k <- r$x[1]
  l <- 100
  wrong <- poly(k, l, 1195 * l / 36864 + 3 * l^3 / 512 + l^5 / 768, -79 * l^2 / 6144 - l^6 / 7680)
  expect_gt(abs(wrong - r$ref[1]), 3e-14)
})

test_that("rates beyond 1e50 keep a finite vm0 density near kappa = 0", {
  expect_equal(pc_call("d", "vm0", c(0, 1e-70), c(1e60, 1e60), TRUE),
               c(log(1e60 / 2), pc_ref$ref[pc_ref$family == "vm0" & pc_ref$lambda == 1e60 &
                                            pc_ref$x == 1e-70]),
               tolerance = 1e-14)
})

test_that("branches agree at their switch points", {
  below <- function(x) x * (1 - 2^-53)
  cases <- list(
    # rho = 1e-4: log1p(-rho) + log1p(rho) cancels to -rho^2, about eps/rho relative.
    list(family = "wc", x = 1e-4, tol = 4 * eps / 1e-4),
    list(family = "card0", x = 1e-4, tol = 1e-14),
    # s = 0.001: the series in s and the direct form, whose cancellation costs about 3 eps/s^2
    # relative in d.
    list(family = "card", x = sqrt(1 - 1e-6) / 2, tol = 4e-10),
    # kappa = 1e-4: the series and the exact form, which cancels to about 1e-7 relative in d.
    list(family = "vm0", x = 1e-4, tol = 1e-7),
    # kappa = 1e5: the exact form, whose A' cancels to about 1e-5 relative, and the expansion.
    list(family = "vm0", x = 1e5, tol = 2e-5),
    list(family = "vminf", x = 1e5, tol = 2e-5)
  )
  for (cs in cases) {
    # The von Mises switches are on log(kappa), so step far enough to change its rounding.
    step <- if (cs$family %in% c("vm0", "vminf")) 1e-13 else 2^-52
    xs <- c(cs$x * (1 - step), cs$x * (1 + step))
    for (lam in c(0.01, 1, 100)) {
      for (what in c("d", "p")) {
        v <- pc_call(what, cs$family, xs, rep(lam, 2), TRUE)
        expect_lte(abs(v[2] - v[1]), cs$tol + 100 * step * (1 + lam),
                   label = sprintf("%s %s at %g, lambda = %g", cs$family, what, cs$x, lam))
      }
    }
  }
})

test_that("the distribution function inverts the quantile", {
  probs <- c(1e-12, 1e-6, 0.01, 0.2, 0.5, 0.8, 0.99, 1 - 1e-6)
  for (fam in pc_families) {
    for (lam in c(0.01, 0.7, 5, 200)) {
      q <- pc_call("q", fam, probs, rep(lam, length(probs)), FALSE)
      ok <- is.finite(q) & q > 0
      # The wrapped Cauchy quantile stops at the largest double below 1.
      if (fam == "wc") ok <- ok & q < 0.9999999999999999
      p <- pc_call("p", fam, q[ok], rep(lam, sum(ok)), FALSE)
      dens <- pc_call("d", fam, q[ok], rep(lam, sum(ok)), FALSE)
      # Rounding q to a double moves F by about f(q)*q*eps*(1 + |log q|) (the search runs on
      # log q); the distance's own error moves it by the relative amount the reference test
      # allows the log distribution function.
      rel <- mapply(function(qq) pc_tolerance(fam, "logp", pc_region(fam, qq), lam, qq), q[ok])
      tol <- rel * probs[ok] + 8 * eps * dens * q[ok] * (1 + abs(log(q[ok])))
      expect_true(all(abs(p - probs[ok]) <= tol), label = sprintf("%s, lambda = %g", fam, lam))
      # Probabilities that fall into an atom or beyond the largest kappa are the only others.
      if (fam == "card0") expect_true(all(ok))
    }
  }
})

test_that("each density integrates to the mass of its continuous part", {
  dens <- function(fam, lam) function(x) pc_call("d", fam, x, rep(lam, length(x)), FALSE)
  card_dmax <- 0.8325546111576977
  for (lam in c(0.5, 3, 20)) {
    # rho in [0, 1/2].
    expect_equal(integrate(dens("card0", lam), 0, 0.5, rel.tol = 1e-10)$value, 1,
                 tolerance = 1e-8)
    expect_equal(integrate(dens("card", lam), 0, 0.5, rel.tol = 1e-10)$value,
                 1 - exp(-lam * card_dmax), tolerance = 1e-8)
    # wc towards rho = 1 in u = log(1 - rho), weighting by 1 - rho as rounded so that the
    # spacing of the doubles below 1 does not show as noise. Beyond 1 - 2^-50 lies the mass
    # exp(-lambda*5.83), below 3e-8 for these rates.
    if (lam >= 3) {
      f <- dens("wc", lam)
      head <- integrate(f, 0, 0.5, rel.tol = 1e-10)$value
      tail <- integrate(function(u) {
        rho <- -expm1(u)
        f(rho) * (1 - rho)
      }, log(2^-50), log(0.5), rel.tol = 1e-10, subdivisions = 500L)$value
      expect_equal(head + tail, 1, tolerance = 1e-7)
    }
    # kappa over (0, Inf) in t = log(kappa), over every positive double. The exact branch's
    # density is noisy by up to about 1e-5 relative just below kappa = 1e5 (the A'
    # cancellation), which bounds the tolerances here.
    for (fam in c("vm0", "vminf")) {
      f <- dens(fam, lam)
      g <- function(t) f(exp(t)) * exp(t)
      brk <- c(-745, -20, -5, 0, 5, log(1e4), log(1e5), 20, 100, 709.78)
      total <- sum(vapply(seq_len(length(brk) - 1), function(k) {
        integrate(g, brk[k], brk[k + 1], rel.tol = 1e-8, subdivisions = 500L)$value
      }, 0))
      mass <- if (fam == "vm0") {
        pc_call("p", fam, exp(709.78), lam, FALSE)
      } else {
        pc_call("p", fam, exp(709.78), lam, FALSE) - exp(-lam)
      }
      expect_equal(total, mass, tolerance = 1e-6, label = sprintf("%s, lambda = %g", fam, lam))
    }
  }
  expect_equal(pc_call("p", "vminf", exp(709.78), 3, FALSE), 1)
  expect_equal(1 - pc_call("p", "vm0", exp(709.78), 3, FALSE), exp(-3 * 18.8497), tolerance = 1e-3)
})

test_that("log probabilities close to 0 keep their digits in the von Mises quantiles", {
  # exp(log p) would round these to probabilities of 1 (or keep a few digits of 1 - p), and the
  # quantile would come out as Inf or far off; the log distribution function reads them back.
  for (fam in c("vm0", "vminf")) {
    for (lam in c(1, 1000)) {
      # vm0 at lambda = 1: beyond 1 - p = 7e-9 the distance exceeds that of the largest kappa.
      lp <- c(-1e-20, -1e-12, -1e-6, -0.3)
      if (fam == "vm0" && lam == 1) lp <- c(-1e-8, -1e-7, -1e-4, -0.3)
      q <- pc_call("q", fam, lp, rep(lam, 4), TRUE)
      expect_true(all(is.finite(q)), label = sprintf("%s, lambda = %g", fam, lam))
      back <- pc_call("p", fam, q, rep(lam, 4), TRUE)
      expect_equal(back, lp, tolerance = 1e-9, label = sprintf("%s, lambda = %g", fam, lam))
    }
  }
})

# Relative error of the compiled distance where its formula cancels (the models at the top of
# this file), for the upper-tail tests below.
rel_d <- function(family, region, x) {
  switch(family,
    vm0 = if (region == "exact") eps * (2 + x) / (2 * vm0_kld(x)) else 0,
    vminf = if (region == "exact") eps * x else 0,
    card = if (region == "exact") 3 * eps / ((1 - 2 * x) * (1 + 2 * x)) else 0,
    0)
}

test_that("upper tails keep their relative accuracy (ref/pc_upper.tsv, kind logq)", {
  ref <- utils::read.delim(test_path("ref", "pc_upper.tsv"), colClasses = "character")
  ref$lambda <- as.numeric(ref$lambda_hex)
  ref$x <- as.numeric(ref$x_hex)
  ref$ref <- as.numeric(ref$ref)
  # The goal: |log P - log P_ref| <= 1e-13 * max(1, |log P|), that is a relative error of
  # 1e-13 * max(1, |log P|) in P. Added to it, four times the error the compiled distance itself
  # carries where its formula cancels (the models at the top of this file), times the
  # sensitivity of log P to d: lambda*d = |log P| for vm0 (log P = -lambda d), at most 1 for
  # vminf and card (log P = log(1 - exp(-lambda d))).
  for (fam in unique(ref$family)) {
    r <- ref[ref$family == fam, ]
    f <- get(paste0("ppc_", fam))
    got <- f(r$x, r$lambda, lower.tail = FALSE, log.p = TRUE)
    sens <- if (fam == "vm0") abs(r$ref) else 1
    tol <- 1e-13 * pmax(1, abs(r$ref)) + 4 * mapply(rel_d, fam, r$region, r$x) * sens
    bad <- which(!(abs(got - r$ref) <= tol))
    expect_identical(length(bad), 0L,
                     label = sprintf("%s: rows out of tolerance (lambda, x) %s", fam,
                                     paste(sprintf("(%g, %.17g)", r$lambda[bad], r$x[bad]),
                                           collapse = " ")))
    # On the natural scale too, where the value is a normal double.
    nat <- f(r$x, r$lambda, lower.tail = FALSE)
    ok <- r$ref > -700
    expect_true(all(abs(nat[ok] / exp(r$ref[ok]) - 1) <= 2 * tol[ok] + 4 * eps), label = fam)
  }
})

test_that("upper-tail quantiles invert the upper tail, also where it is tiny", {
  lp <- -c(1e-300, 1e-12, 1e-3, 0.3, log(2), 2, 30, 200, 700)
  for (fam in pc_families) {
    q_up <- get(paste0("qpc_", fam))
    p_up <- get(paste0("ppc_", fam))
    for (lam in c(0.01, 1, 200)) {
      q <- q_up(lp, lam, lower.tail = FALSE, log.p = TRUE)
      # Only points inside the range: the ends (0, the largest double below 1, 1/2, Inf) are
      # where the law puts no more mass than the double next to them can resolve.
      end <- switch(fam, wc = 0.9999999999999999, card0 = , card = 0.5, vm0 = , vminf = Inf)
      ok <- is.finite(q) & q > 0 & q < end
      back <- p_up(q[ok], lam, lower.tail = FALSE, log.p = TRUE)
      # Rounding q moves log P by about f(q) q eps (1 + |log q|) / P; near rho = 1/2 that is
      # the spacing of the doubles there (eps/4) times f/P. The distance's own error (not
      # smooth where it cancels, so the search and the check do not see the same value) moves
      # log P by its relative error times lambda d (vm0) or at most 1.
      dens <- get(paste0("dpc_", fam))(q[ok], lam)
      sens <- if (fam == "vm0") abs(lp[ok]) else 1
      tol <- 1e-13 * pmax(1, abs(lp[ok])) +
        8 * eps * dens * q[ok] * (1 + abs(log(q[ok]))) / exp(lp[ok]) +
        8 * mapply(function(v) rel_d(fam, pc_region(fam, v), v), q[ok]) * sens
      expect_true(all(abs(back - lp[ok]) <= tol),
                  label = sprintf("%s, lambda = %g: %s", fam, lam,
                                  toString(signif(abs(back - lp[ok]) / tol, 3))))
    }
  }
})
