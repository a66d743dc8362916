# The tabulated grid: interpolation, the von Mises distribution function, quantiles and random
# values read off it. Hand-made grids show the rules; a realistic grid is re-computed in R.

# Angles -1, 0, 2 with logits -3, 1, 5. Read through pvm without wrapping and mu = 0, the
# element is plogis(grid_interp(theta)); through qvm with mu = 0 it is grid_interp(logit) itself.
tiny <- list(angles = c(-1, 0, 2), logits = c(-3, 1, 5))

test_that("interpolation on a tiny grid: node hits, clamps, interior, NaN passthrough", {
  cases <- data.frame(
    label = c("first node", "middle node", "last node", "below", "far below", "above",
              "+Inf", "-Inf", "interior left", "interior right"),
    x = c(-1, 0, 2, -1.5, -1e300, 2.5, Inf, -Inf, -0.5, 1),
    z = c(-3, 1, 5, -3, -3, 5, 5, -3, -1, 3)
  )
  for (i in seq_len(nrow(cases))) {
    for (lg in c(FALSE, TRUE)) {
      expect_identical(pvm_c(cases$x[i], 0, 1L, lg, tiny), plogis(cases$z[i], log.p = lg),
                       label = cases$label[i])
    }
  }
  got <- pvm_c(c(NA, NaN), c(0, 0), 1L, FALSE, tiny)
  expect_identical_na(got, c(NA, NaN))
})

test_that("the inverse table returns the paired angle exactly at a node", {
  # p = 1/2 is logit 0 exactly; on this grid it is the node at angle -1.
  g <- list(angles = c(-2, -1, 0.5, 3), logits = c(-4, 0, 1, 6))
  expect_identical(qvm_c(0.5, 0, g), -1)
  expect_identical(qvm_c(0.5, 0.25, g), -0.75)
  # Logit grid ends clamp: p so small or large that its logit lies beyond them.
  expect_identical(qvm_c(c(1e-10, 1 - 1e-10), c(0, 0), g), c(-2, 3))
})

test_that("a one-node grid gives its paired value for every non-NaN argument", {
  g <- list(angles = 0.3, logits = -0.2)
  expect_identical(pvm_c(c(-Inf, -5, 0.3, 7, Inf), rep(0, 5), 1L, FALSE, g), rep(plogis(-0.2), 5))
  expect_identical(qvm_c(c(1e-300, 0.2, 0.5, 0.9), c(0, 0, 1, -1), g), 0.3 + c(0, 0, 1, -1))
  expect_identical(draws_and_uniforms(function(n) rvm_c(n, rep(1, n), g), 4)$r, rep(0.3 + 1, 4))
})

test_that("wrapping takes theta - mu onto [-pi, pi) with pi and -pi both at the lower end", {
  g <- vm_test_grid(2)
  lower <- pvm_c(-grid_pi, 0, 1L, FALSE, g)
  expect_identical(pvm_c(c(grid_pi, -grid_pi), c(0, 0), 0L, FALSE, g), c(lower, lower))
  expect_identical(pvm_c(1 + grid_pi, 1, 0L, FALSE, g), pvm_r(1 + grid_pi, 1, 0L, FALSE, g))
  # Without wrapping 3*pi/2 is beyond the grid and clamps to its upper end.
  expect_identical(pvm_c(1.5 * grid_pi, 0, 1L, FALSE, g), plogis(g$logits[201]))
  expect_identical(pvm_c(1.5 * grid_pi, 0, 0L, FALSE, g), pvm_c(-0.5 * grid_pi, 0, 1L, FALSE, g))
  # Only 0 wraps: any other switch, NA included, leaves the difference alone.
  expect_identical(pvm_c(1.5 * grid_pi, 0, NA_integer_, FALSE, g), plogis(g$logits[201]))
  expect_identical(pvm_c(1.5 * grid_pi, 0, 2L, FALSE, g), plogis(g$logits[201]))
  # Infinite differences: NaN with wrapping, clamped without.
  expect_true(is.nan(pvm_c(Inf, 0, 0L, FALSE, g)))
  expect_identical(pvm_c(c(-Inf, Inf), c(0, 0), 1L, FALSE, g), plogis(g$logits[c(1, 201)]))
})

test_that("quantile ends: NA for NA and NaN, mu -/+ pi at or beyond 0 and 1", {
  g <- vm_test_grid(2)
  p <- c(NA, NaN, 0, -0.5, -Inf, 1, 2, Inf)
  mu <- c(0.5, 0.5, 0.5, -1, 2, 0.5, -1, 2)
  expected <- c(NA, NA, 0.5 - grid_pi, -1 - grid_pi, 2 - grid_pi, 0.5 + grid_pi, -1 + grid_pi,
                2 + grid_pi)
  expect_identical(qvm_c(p, mu, g), expected)
})

test_that("p, q and r match the re-computation in R bit for bit", {
  g <- vm_test_grid(2.5)
  set.seed(7)
  n <- 400
  theta <- c(runif(n, -8, 8), g$angles[c(1, 2, 100, 200, 201)], -grid_pi, grid_pi, 0, NA, NaN)
  mu <- c(runif(n, -3, 3), rep(0, 5), 0, 0, 0, 1, 1)
  for (wrap in c(0L, 1L)) for (lg in c(FALSE, TRUE)) {
    expect_identical(pvm_c(theta, mu, wrap, lg, g), pvm_r(theta, mu, wrap, lg, g))
  }
  p <- c(runif(n), 1e-300, 1e-16, 0.5, plogis(g$logits[c(2, 50, 150)]), 1 - 1e-16)
  mu <- c(runif(n, -3, 3), 0, 0, 1, 0, 0, 0, 0)
  expect_identical(qvm_c(p, mu, g), qvm_r(p, mu, g))
  d <- draws_and_uniforms(function(n) rvm_c(n, seq_len(n) / n, g), 250)
  expect_identical(d$r, qvm_r(d$u, seq_len(250) / 250, g))
})

test_that("the search finds what the plain binary search finds, on grids with repeated and NaN nodes", {
  # The compiled search selects its steps without branches; grid_interp_r is the branching
  # binary search written out. Repeated nodes must give the first node the search meets, a NaN
  # node sends the search left. (host/tests/test_grid_interp.cpp runs the same comparison in
  # C++ on more than 1e7 arguments.)
  base <- vm_test_grid(40, m = 301)
  grids <- list(repeated = base, nan = base)
  grids$repeated$logits[1:40] <- grids$repeated$logits[40]
  grids$repeated$logits[260:301] <- grids$repeated$logits[260]
  grids$repeated$logits[150:155] <- grids$repeated$logits[150]
  grids$repeated$angles[100:101] <- grids$repeated$angles[100]
  grids$nan$angles[c(2, 75, 150, 151, 299)] <- NaN
  grids$nan$logits[c(2, 75, 150, 151, 299)] <- NaN
  set.seed(13)
  for (nm in names(grids)) {
    g <- grids[[nm]]
    nodes <- c(g$angles, g$logits)
    theta <- c(runif(2000, -4, 4), nodes[!is.nan(nodes)])
    zero <- double(length(theta))
    expect_identical(pvm_c(theta, zero, 1L, FALSE, g), pvm_r(theta, zero, 1L, FALSE, g),
                     label = nm)
    p <- c(runif(2000), plogis(g$logits[!is.nan(g$logits)]))
    zero <- double(length(p))
    expect_identical(qvm_c(p, zero, g), qvm_r(p, zero, g), label = nm)
  }
})

test_that("random values are the quantiles at the uniforms, and the stream moves by n", {
  g <- vm_test_grid(4)
  for (n in c(0L, 1L, 17L)) {
    mu <- rep(c(-1, 0, 2), length.out = n)
    d <- draws_and_uniforms(function(n) rvm_c(n, mu, g), n)
    expect_identical(d$r, qvm_c(d$u, mu, g))
    expect_identical(d$after_gen, d$after_unif)
  }
})

test_that("the random number state is fetched and saved even for n = 0", {
  old <- if (exists(".Random.seed", globalenv())) get(".Random.seed", globalenv())
  on.exit(if (!is.null(old)) assign(".Random.seed", old, envir = globalenv()))
  if (exists(".Random.seed", globalenv())) rm(".Random.seed", envir = globalenv())
  g <- list(angles = 0, logits = 0)
  expect_identical(rvm_c(0L, double(), g), double())
  expect_true(exists(".Random.seed", globalenv()))
  rm(".Random.seed", envir = globalenv())
  expect_identical(ormat_call("Ormat_C_rlavm", 0L, double(), g$angles, g$logits), double())
  expect_true(exists(".Random.seed", globalenv()))
})

test_that("the quantile at the logistic of a grid logit is that node's angle plus mu", {
  g <- vm_test_grid(1.5)
  j <- c(10, 60, 101, 150, 190)
  expect_equal(qvm_c(plogis(g$logits[j]), rep(0.7, 5), g), g$angles[j] + 0.7, tolerance = 1e-12)
})

test_that("short vectors and grids are refused before anything is read", {
  g <- vm_test_grid(1, m = 11)
  calls <- list(
    list("Ormat_C_pvm", list(c(0, 1), 0, 0L, FALSE, g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_pvm", list(0, 0, 0L, FALSE, g$angles, g$logits[-1]), "'logits'", "m"),
    list("Ormat_C_pvm", list(0, 0, 0L, FALSE, double(), double()), "'angles'", "1"),
    list("Ormat_C_qvm", list(c(0.1, 0.2), 0, g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_qvm", list(0.5, 0, g$angles, g$logits[1:3]), "'logits'", "m"),
    list("Ormat_C_qvm", list(0.5, 0, double(), 1), "'angles'", "1"),
    list("Ormat_C_rvm", list(3L, c(0, 0), g$angles, g$logits), "'mu'", "n"),
    list("Ormat_C_rvm", list(1L, 0, g$angles, g$logits[-11]), "'logits'", "m"),
    list("Ormat_C_rvm", list(1L, 0, double(), double()), "'angles'", "1")
  )
  for (cl in calls) {
    msg <- sprintf("%s must be a double vector of length >= %s", cl[[3]], cl[[4]])
    expect_error(do.call(ormat_call, c(cl[[1]], cl[[2]])), msg, fixed = TRUE)
  }
  expect_error(ormat_call("Ormat_C_qvm", 0.5, 0, 1:3, c(0, 1, 2)), "'angles' must be a double")
  expect_error(ormat_call("Ormat_C_rvm", 1L, 0L, g$angles, g$logits), "'mu' must be a double")
})

test_that("a grid whose first node is NaN gives NaN instead of reading before the table", {
  g <- list(angles = c(NaN, 0, 1), logits = c(-1, 0, 1))
  expect_true(is.nan(pvm_c(-0.5, 0, 1L, FALSE, g)))
  expect_identical(pvm_c(0.5, 0, 1L, FALSE, g), plogis(0.5))
  expect_true(is.nan(pvm_c(0.5, 0, 1L, FALSE, list(angles = NaN, logits = 0))))
  expect_true(is.nan(qvm_c(0.5, 0, list(angles = c(-1, 0), logits = c(NaN, NaN)))))
})

test_that("zero length, extra parameters and an NA log flag", {
  g <- vm_test_grid(3)
  expect_identical(pvm_c(double(), double(), 0L, TRUE, g), double())
  expect_identical(qvm_c(double(), double(), g), double())
  expect_identical(pvm_c(0.4, c(0.1, 9, 9), 0L, FALSE, g), pvm_c(0.4, 0.1, 0L, FALSE, g))
  expect_identical(qvm_c(0.4, c(0.1, 9, 9), g), qvm_c(0.4, 0.1, g))
  expect_identical(pvm_c(c(-1, 2), c(0, 0), 0L, NA, g), pvm_c(c(-1, 2), c(0, 0), 0L, TRUE, g))
})
