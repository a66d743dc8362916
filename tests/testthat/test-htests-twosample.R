# The two- and several-sample tests: statistics against circular's and against hand counts,
# exact permutation p-values on arrangements small enough to list by hand.

test_that("Watson's two-sample U2 equals circular's; its exact p-value counts arrangements", {
  skip_if_not_installed("circular")
  set.seed(4)
  for (sz in list(c(3, 4), c(8, 9), c(30, 45))) {
    x <- rvm(sz[1], 0, 2)
    y <- rvm(sz[2], 1, 1)
    ours <- watson_two_test(x, y)
    theirs <- circular::watson.two.test(circular::circular(x), circular::circular(y))
    expect_equal(unname(ours$statistic), theirs$statistic, tolerance = 1e-14)
    expect_equal(ours$parameter, c(n1 = sz[1], n2 = sz[2]))
  }
  # Two angles each: of the 6 arrangements around the circle, 4 are turns of xxyy (U2 = 1/8)
  # and 2 of xyxy (U2 = 1/16).
  t1 <- watson_two_test(c(0.1, 0.2), c(2, 3))
  expect_equal(c(t1$statistic, t1$p.value), c(U2 = 1 / 8, 4 / 6))
  t2 <- watson_two_test(c(0.1, 2), c(1, 3))
  expect_equal(c(t2$statistic, t2$p.value), c(U2 = 1 / 16, 1))
  expect_match(t1$method, "exact permutation")
})

test_that("large samples use the limiting law, or random arrangements when asked", {
  set.seed(6)
  x <- rvm(40, 0, 1)
  y <- rvm(45, 0.8, 1)
  lim <- watson_two_test(x, y)
  expect_match(lim$method, "limiting law")
  set.seed(1)
  mc <- watson_two_test(x, y, B = 4000)
  expect_match(mc$method, "Monte Carlo")
  # The limiting law is close at these sizes: 4 Monte Carlo standard errors apart at most.
  expect_lt(abs(mc$p.value - lim$p.value), 4 * sqrt(lim$p.value * (1 - lim$p.value) / 4000))
  expect_match(watson_two_test(x[1:12], y[1:13])$method, "Monte Carlo permutation p-value, 9999")
  expect_match(watson_two_test(x[1:12], y[1:13], B = 0)$method, "limiting law")
  expect_error(watson_two_test(x, y, B = -1), "'B'")
  expect_error(watson_two_test(numeric(0), y), "at least one")
})

test_that("the Watson-Williams F is circular's up to circular's approximate kappa", {
  skip_if_not_installed("circular")
  set.seed(2)
  for (q in 2:3) {
    ns <- c(20, 25, 15)[seq_len(q)]
    x <- unlist(lapply(seq_len(q), function(g) rvm(ns[g], 0.3 * g, 5)))
    grp <- rep(letters[seq_len(q)], ns)
    ours <- watson_williams_test(x, grp)
    theirs <- circular::watson.williams.test(circular::circular(x), grp)
    # circular's kappa comes from its A1inv, Best and Fisher's approximation (1 % off here);
    # with it in the correction factor the statistics agree to rounding.
    kc <- circular::A1inv(circ_rbar(x))
    k <- A1inv(circ_rbar(x))
    expect_equal(unname(ours$statistic) / (1 + 3 / (8 * k)) * (1 + 3 / (8 * kc)),
                 unname(theirs$statistic), tolerance = 1e-12)
    expect_equal(ours$p.value, stats::pf(ours$statistic, q - 1, sum(ns) - q, lower.tail = FALSE),
                 ignore_attr = TRUE)
    expect_equal(unname(ours$estimate), as.numeric(theirs$estimate), tolerance = 1e-12)
  }
  expect_warning(watson_williams_test(c(0, 2, 4, 1, 3, 5), rep(1:2, 3)), "concentration")
  expect_error(watson_williams_test(1:4, 1:3), "same length")
  expect_error(watson_williams_test(1:4, rep(1, 4)), "groups")
})

test_that("the Wheeler-Watson statistic follows the uniform scores", {
  # Two angles each, scores pi/2, pi, 3 pi/2, 2 pi: xxyy gives W = 4 (4 of 6 arrangements),
  # xyxy gives W = 0.
  t1 <- wheeler_watson_test(c(0.1, 0.2, 2, 3), c(1, 1, 2, 2))
  expect_equal(c(t1$statistic, t1$p.value), c(W = 4, 4 / 6))
  expect_equal(unname(wheeler_watson_test(c(0.1, 1, 2, 3), c(1, 2, 1, 2))$statistic), 0,
               tolerance = 1e-15)
  # Ranks only: unchanged by a turn of every angle, by a monotone warp, by relabelling.
  set.seed(8)
  x <- c(rvm(12, 0, 2), rvm(9, 1, 2), rvm(10, 2, 1))
  grp <- rep(c("u", "v", "w"), c(12, 9, 10))
  w <- wheeler_watson_test(x, grp)
  expect_equal(wheeler_watson_test(x + 2, grp)$statistic, w$statistic, tolerance = 1e-13)
  expect_equal(wheeler_watson_test(x, factor(grp, levels = c("w", "u", "v")))$statistic,
               w$statistic, tolerance = 1e-13)
  expect_match(w$method, "Monte Carlo permutation p-value, 9999")
  expect_match(wheeler_watson_test(x, grp, B = 0)$method, "chi-squared")
  w <- wheeler_watson_test(x, grp, B = 0)
  expect_equal(w$p.value, stats::pchisq(w$statistic, 4, lower.tail = FALSE), ignore_attr = TRUE)
  expect_match(wheeler_watson_test(x, grp, B = 99)$method, "Monte Carlo")
})

test_that("every test holds its size under the null hypothesis (exact p-values)", {
  # Under the null law the exact permutation p-value is uniform on its support: P(p <= a) <= a.
  set.seed(10)
  p2 <- replicate(300, watson_two_test(runif(5, -pi, pi), runif(6, -pi, pi))$p.value)
  pw <- replicate(300, wheeler_watson_test(runif(11, -pi, pi), rep(1:2, c(5, 6)))$p.value)
  for (a in c(0.05, 0.1, 0.3)) {
    # 3 binomial standard errors above the level.
    expect_lt(mean(p2 <= a), a + 3 * sqrt(a * (1 - a) / 300), label = paste(a))
    expect_lt(mean(pw <= a), a + 3 * sqrt(a * (1 - a) / 300), label = paste(a))
  }
})
