# Finite-n p-values of rayleigh_test(), kuiper_test() and watson_test(): the exact Rayleigh laws
# against mpmath (ref/gen_rayleigh_law.py), the Kuiper and Watson tables against an independent
# simulation (ref/kw_null_check.tsv, tools/gen-htests-tables.R).

rayleigh_refs <- function() {
  ref <- utils::read.delim(test_path("ref", "rayleigh_law.tsv"), comment.char = "#",
                           colClasses = c("character", rep("numeric", 5)))
  names(ref) <- c("form", "n", "stat", "eps", "value", "log_value")
  ref
}

test_that("the exact Rayleigh laws agree with mpmath on both tails", {
  ref <- rayleigh_refs()
  form <- match(ref$form, c("R", "C", "dC")) - 1L
  got <- mapply(function(n, s, e, f) Ormathic:::.rayleigh_law(n, s, e, f, log.p = TRUE),
                ref$n, ref$stat, ref$eps, form)
  rel <- abs(expm1(got - ref$log_value))
  # 1e-8 relative for n <= 1000, 1e-6 beyond: the goal. The kernels reach ~1e-12; the
  # reference integrals are converged to 30 digits or more.
  tol <- ifelse(ref$n <= 1000, 1e-8, 1e-6)
  bad <- rel > tol
  expect_false(any(bad), label = paste(ref$form[bad], ref$n[bad], ref$eps[bad], rel[bad],
                                       collapse = "; "))
})

test_that("rayleigh_test gives the exact p-values of the issue's data sets", {
  skip_if_not_installed("circular")
  rad <- function(x) as.numeric(circular::conversion.circular(x, units = "radians"))
  env <- new.env()
  utils::data("wind", "fisherB13c", "fisherB10c", "fisherB1c", package = "circular", envir = env)
  sets <- list(wind = as.numeric(env$wind), b13 = rad(env$fisherB13c$set1),
               b10 = rad(env$fisherB10c$set2), b1 = rad(env$fisherB1c),
               turtles = c(40, 303, 326, 285, 296, 314, 20, 308, 299, 296) * pi / 180)
  # The exact values (Kluyver's integral at 90 digits), to the three digits they were given.
  exact <- c(wind = 6.76e-67, b13 = 1.52e-48, b10 = 2.17e-12, b1 = 4.18e-12, turtles = 3.31e-4)
  got <- vapply(sets, function(x) rayleigh_test(x)$p.value, 0)
  expect_equal(got[names(exact)], exact, tolerance = 5e-3)
  # Two and three angles within a hair of each other.
  expect_equal(rayleigh_test(c(0, 2 * acos(0.99999999)))$p.value, 9.0e-5, tolerance = 5e-3)
  # Rbar = 1 - 1e-13 for three angles: sum of 2 sin^2(d/2) = 3e-13, i.e. d = +-sqrt(1.5e-13)
  # for two of them about the third.
  d <- sqrt(3e-13 / 2)
  expect_equal(rayleigh_test(c(-d, 0, d))$p.value, 8.27e-14, tolerance = 5e-3)
})

test_that("the known-direction form matches its law and tends to the normal tail", {
  x <- c(0.1, -0.2, 0.3, 0.05)
  r <- rayleigh_test(x, mu = 0)
  s <- sum(cos(x))
  expect_equal(r$p.value, Ormathic:::.rayleigh_law(4, s, 4 - s, 1L), tolerance = 1e-12)
  # P(C >= 0) = 1/2 and the symmetry P(C >= -c) = 1 - P(C >= c).
  expect_equal(Ormathic:::.rayleigh_law(7, 0, 7, 1L), 0.5)
  expect_equal(Ormathic:::.rayleigh_law(7, -2.5, 9.5, 1L) + Ormathic:::.rayleigh_law(7, 2.5, 4.5, 1L),
               1, tolerance = 1e-13)
  # Large n: C / sqrt(n/2) is nearly standard normal.
  n <- 20000
  expect_equal(Ormathic:::.rayleigh_law(n, 1.5 * sqrt(n / 2), n - 1.5 * sqrt(n / 2), 1L),
               pnorm(1.5, lower.tail = FALSE), tolerance = 2e-3)
})

test_that("the p-value falls as the statistic rises, continuously across the regions", {
  # Region borders: eps = 1.2 (endpoint series), r = 0.005 (small-r complement).
  for (n in c(2, 3, 5, 12, 60)) {
    r <- sort(c(seq(0.001, n - 1e-9, length.out = 400), n - 1.2 + c(-1e-9, 1e-9)))
    # Strictly falling wherever p is neither 1 to double precision nor below the double range.
    inner <- function(p) p[-1] > 1e-300 & p[-length(p)] < 1 - 1e-12
    p <- Ormathic:::.rayleigh_law(n, r, n - r, 0L)
    expect_true(all(diff(p) <= 0) && all(diff(p)[inner(p)] < 0), label = paste("R, n =", n))
    c <- sort(c(seq(-n + 1e-6, n - 1e-9, length.out = 400), n - 1.2 + c(-1e-9, 1e-9)))
    q <- Ormathic:::.rayleigh_law(n, c, n - c, 1L)
    expect_true(all(diff(q) <= 0) && all(diff(q)[inner(q)] < 0), label = paste("C, n =", n))
  }
  expect_identical(Ormathic:::.rayleigh_law(5, 5, 0, 0L), 0)
  expect_equal(Ormathic:::.rayleigh_law(5, 0, 5, 0L), 1)
})

test_that("Kuiper and Watson p-values follow an independent simulation of the null", {
  chk <- utils::read.delim(test_path("ref", "kw_null_check.tsv"))
  for (n in unique(chk$n)) {
    d <- chk[chk$n == n, ]
    pk <- vapply(d$V, function(v) Ormathic:::.kuiper_p(v, n), 0)
    pw <- vapply(d$U2, function(u) Ormathic:::.watson_p(u, n), 0)
    # 0.002 absolute across the range: the goal; the check's own standard error is <= 5e-4.
    expect_lt(max(abs(pk - d$tail)), 0.002, label = paste("Kuiper abs, n =", n))
    expect_lt(max(abs(pw - d$tail)), 0.002, label = paste("Watson abs, n =", n))
    # 5 % relative in the tail (the goal) plus three standard errors of the check's tail
    # frequency, which at 1e6 samples is itself 3 % uncertain at 1e-3.
    tl <- d$tail <= 0.01 & d$tail >= 1e-3
    tol <- 0.05 + 3 * sqrt((1 - d$tail[tl]) / (d$tail[tl] * d$reps[tl]))
    expect_true(all(abs(pk[tl] / d$tail[tl] - 1) < tol), label = paste("Kuiper tail, n =", n))
    expect_true(all(abs(pw[tl] / d$tail[tl] - 1) < tol), label = paste("Watson tail, n =", n))
  }
})

test_that("Kuiper and Watson p-values are monotone, continuous in n, and reach the limit", {
  for (n in c(2, 5, 9, 33, 499, 501, 5000)) {
    v <- seq(0.3, 4, length.out = 300) / sqrt(n)
    pk <- vapply(v, function(x) Ormathic:::.kuiper_p(x, n), 0)
    expect_true(all(diff(pk) <= 0) && all(pk >= 0 & pk <= 1), label = paste("Kuiper, n =", n))
    u <- seq(0.005, 1.2, length.out = 300)
    pw <- vapply(u, function(x) Ormathic:::.watson_p(x, n), 0)
    expect_true(all(diff(pw) <= 0) && all(pw >= 0 & pw <= 1), label = paste("Watson, n =", n))
  }
  # Between tabulated sizes the interpolation moves smoothly: n = 11 lies between 10 and 12.
  p <- vapply(10:12, function(n) Ormathic:::.watson_p(0.15, n), 0)
  expect_true(p[2] > min(p[c(1, 3)]) && p[2] < max(p[c(1, 3)]))
  # Far beyond the tables the limiting laws take over.
  expect_equal(Ormathic:::.kuiper_p(1.5 / sqrt(1e6), 1e6), Ormathic:::.kuiper_upper(1.5),
               tolerance = 2e-3)
  expect_equal(Ormathic:::.watson_p(0.2, 1e6), Ormathic:::.watson_upper(0.2), tolerance = 2e-3)
})

test_that("rejection rates under the null hold at 1, 5 and 10 %", {
  set.seed(20)
  reps <- 2000
  for (n in c(5, 200)) {
    p <- t(replicate(reps, {
      x <- runif(n, -pi, pi)
      c(rayleigh_test(x)$p.value, kuiper_test(x)$p.value, watson_test(x)$p.value)
    }))
    for (a in c(0.01, 0.05, 0.1)) {
      rate <- colMeans(p <= a)
      # Three standard errors of a rate from 2000 samples (about 1 point at 5 %).
      expect_true(all(abs(rate - a) < 3 * sqrt(a * (1 - a) / reps)),
                  label = paste("n =", n, "alpha =", a, ":", paste(rate, collapse = " ")))
    }
  }
})
