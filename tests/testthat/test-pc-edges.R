# Results at the ends of each prior's range and for invalid input, on the log scale; the natural
# scale must be exp of the log scale element for element.

inf <- Inf
bad_lambda <- c(0, -0, -1, Inf, -Inf, NaN, NA)

edge_table <- function() {
  l2 <- 2
  card0_dmax <- 0.5539429748990907
  card_dmax <- 0.8325546111576977
  m <- l2 * card0_dmax
  rbind(
    data.frame(family = "wc", x = c(-0.1, -inf, 0, 1, 1.5, inf), lambda = l2,
               d = c(-inf, -inf, log(l2), inf, -inf, -inf),
               p = c(-inf, -inf, -inf, 0, 0, 0)),
    data.frame(family = "card0", x = c(-0.1, -inf, 0, 0.6, inf), lambda = l2,
               d = c(-inf, -inf, log(l2) - log1p(-exp(-m)), -inf, -inf),
               p = c(-inf, -inf, -inf, 0, 0)),
    data.frame(family = "card", x = c(-0.1, -inf, 0, 0.5, 0.6, inf), lambda = l2,
               d = c(-inf, -inf, log(l2) - card_dmax * l2 + 0.18325646029083226, inf, -inf, -inf),
               p = c(-inf, -inf, -card_dmax * l2, 0, 0, 0)),
    data.frame(family = "vm0", x = c(-1, -inf, 0, inf), lambda = l2,
               d = c(-inf, -inf, log(l2 / 2), -inf), p = c(-inf, -inf, -inf, 0)),
    data.frame(family = "vminf", x = c(-1, -inf, 0, inf), lambda = l2,
               d = c(-inf, -inf, log(l2) - l2 - 1.3862943611198906, -inf),
               p = c(-inf, -inf, -l2, 0))
  )
}

test_that("density and distribution function at the range ends, both scales", {
  tab <- edge_table()
  for (i in seq_len(nrow(tab))) {
    r <- tab[i, ]
    lab <- sprintf("%s at x = %g", r$family, r$x)
    expect_equal(pc_call("d", r$family, r$x, r$lambda, TRUE), r$d, tolerance = 1e-15, label = lab)
    expect_equal(pc_call("p", r$family, r$x, r$lambda, TRUE), r$p, tolerance = 1e-15, label = lab)
  }
  for (fam in pc_families) {
    x <- tab$x[tab$family == fam]
    lam <- rep(2, length(x))
    expect_identical(pc_call("d", fam, x, lam, FALSE), exp(pc_call("d", fam, x, lam, TRUE)))
    expect_identical(pc_call("p", fam, x, lam, FALSE), exp(pc_call("p", fam, x, lam, TRUE)))
  }
})

test_that("card0 at rho = 1/2 has a finite density and F = 1; wc, card and vm0 named values", {
  expect_true(is.finite(pc_call("d", "card0", 0.5, 3, FALSE)))
  expect_identical(pc_call("p", "card0", 0.5, 3, FALSE), 1)
  expect_identical(pc_call("p", "card0", 0, 3, FALSE), 0)
  expect_equal(pc_call("d", "card0", 0, 3, FALSE), 3 / (1 - exp(-3 * 0.5539429748990907)),
               tolerance = 1e-15)
  expect_equal(pc_call("p", "card", 0, 1, FALSE), 0.43493677157571, tolerance = 1e-13)
  expect_equal(pc_call("d", "wc", c(0, 1, 1.5, -0.1), rep(3, 4), FALSE), c(3, Inf, 0, 0),
               tolerance = 1e-15)
  expect_equal(pc_call("d", "vminf", 0, 1, FALSE), exp(-1) / 4, tolerance = 1e-15)
  expect_equal(pc_call("p", "vminf", 0, 1, FALSE), exp(-1), tolerance = 1e-15)
})

test_that("quantiles at the ends of the probability range, with and without the log flag", {
  tab <- rbind(
    data.frame(family = "wc", p = c(0, 1, -0.1, 1.5), log = FALSE, q = c(0, 1, NaN, NaN)),
    data.frame(family = "wc", p = c(-inf, 0, 0.1), log = TRUE, q = c(0, 1, NaN)),
    data.frame(family = "card0", p = c(0, 1, -0.1, 1.1), log = FALSE, q = c(0, 0.5, NaN, NaN)),
    data.frame(family = "card0", p = c(-inf, 0, 0.5), log = TRUE, q = c(0, 0.5, NaN)),
    data.frame(family = "card", p = c(0, 0.1, 1, 1.2), log = FALSE, q = c(0, 0, 0.5, NaN)),
    data.frame(family = "card", p = c(-inf, -2, 0, 0.3), log = TRUE, q = c(0, 0, 0.5, NaN)),
    data.frame(family = "vm0", p = c(0, 1, -0.1, 1.5), log = FALSE, q = c(0, Inf, NaN, NaN)),
    data.frame(family = "vm0", p = c(-inf, 0, 0.1), log = TRUE, q = c(0, Inf, NaN)),
    data.frame(family = "vminf", p = c(0, 0.3, 1, 1.5), log = FALSE, q = c(0, 0, Inf, NaN)),
    data.frame(family = "vminf", p = c(-inf, -1.5, 0, 0.1), log = TRUE, q = c(0, 0, Inf, NaN))
  )
  for (i in seq_len(nrow(tab))) {
    r <- tab[i, ]
    expect_identical(pc_call("q", r$family, r$p, 1, r$log), r$q,
                     label = sprintf("%s q(%g, log = %s)", r$family, r$p, r$log))
  }
})

test_that("quantiles at the atoms and named edge values", {
  # card, lambda = 1: the atom exp(-d_max) and the doubles around it.
  atom <- exp(-0.8325546111576977)
  q <- pc_call("q", "card", c(0.43493677157571, atom, atom * (1 + 4e-16)), rep(1, 3), FALSE)
  expect_identical(q[1:2], c(0, 0))
  expect_gt(q[3], 0)
  # vminf, lambda = 1: everything up to exp(-1) is the atom; the next double is not.
  e1 <- 0.36787944117144233
  q <- pc_call("q", "vminf", c(e1, e1 + 2^-54, 0.2), rep(1, 3), FALSE)
  expect_identical(q[c(1, 3)], c(0, 0))
  expect_gt(q[2], 0)
  expect_lt(q[2], 1e-14)
  # The wrapped Cauchy quantile: the tiny-distance branch, and 1 reached only at probability 1.
  expect_identical(pc_call("q", "wc", 1e-160, 1, FALSE), 1e-160)
  expect_identical(pc_call("q", "wc", 0.5, 1e-300, FALSE), 0.9999999999999999)
  # vm0: a target distance beyond the largest finite kappa gives Inf.
  expect_identical(pc_call("q", "vm0", 1 - 1e-9, 1, FALSE), Inf)
  expect_lt(pc_call("q", "vm0", 1 - 1e-8, 1, FALSE), Inf)
  # card0 with a rate so small that lambda * d_max underflows: uniform on the distance.
  rho <- c(1e-3, 0.1, 0.3, 0.45)
  lam <- rep(1e-310, 4)
  s <- sqrt((1 - 2 * rho) * (1 + 2 * rho))
  w <- rho * (4 * rho) / (s + 1)
  dist <- sqrt(w + log1p(-0.5 * w))
  p <- pc_call("p", "card0", rho, lam, FALSE)
  expect_equal(p, dist / 0.5539429748990907, tolerance = 1e-14)
  expect_equal(pc_call("q", "card0", p, lam, FALSE), rho, tolerance = 1e-14)
  expect_equal(pc_call("d", "card0", 0, 1e-310, FALSE), 1 / 0.5539429748990907, tolerance = 1e-15)
})

test_that("NA and NaN inputs and invalid rates give NaN (not NA) in every routine", {
  for (fam in pc_families) {
    for (what in c("d", "p", "q")) {
      for (flag in c(FALSE, TRUE)) {
        x <- pc_call(what, fam, c(NA, NaN, 0.25, 0.25), c(1, 1, NA, NaN), flag)
        expect_true(all(is.nan(x)), label = paste(what, fam, flag))
        x <- pc_call(what, fam, rep(0.25, length(bad_lambda)), bad_lambda, flag)
        expect_true(all(is.nan(x)), label = paste(what, fam, flag, "bad lambda"))
      }
    }
    expect_true(all(is.nan(pc_call("r", fam, length(bad_lambda), bad_lambda))))
  }
})

test_that("a log flag of NA behaves as TRUE", {
  args <- list(
    wc = c(0.2, 0.6), card0 = c(0.1, 0.4), card = c(0.1, 0.4), vm0 = c(0.5, 20),
    vminf = c(0.5, 20)
  )
  for (fam in pc_families) {
    x <- args[[fam]]
    lam <- c(1.5, 1.5)
    for (what in c("d", "p")) {
      expect_identical(pc_call(what, fam, x, lam, NA), pc_call(what, fam, x, lam, TRUE))
    }
    lp <- c(-0.1, -3)
    expect_identical(pc_call("q", fam, lp, lam, NA), pc_call("q", fam, lp, lam, TRUE))
    expect_false(identical(pc_call("q", fam, lp, lam, NA), pc_call("q", fam, lp, lam, FALSE)))
  }
})
