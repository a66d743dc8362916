# circ_density: the von Mises kernel estimate against circular's direct sums, its bandwidth
# rules, and its object.

kde_sample <- function(n, seed = 1) {
  set.seed(seed)
  c(rvm(round(0.6 * n), 0, 4), rvm(n - round(0.6 * n), 2.5, 8))
}

test_that("the estimate equals circular's density.circular within 1e-12 of its maximum", {
  skip_if_not_installed("circular")
  # Bandwidths from a near-uniform kernel to a narrow one, samples from 7 to 3000 angles.
  # circular sums exp(cos(z - x) - 1)^kappa, whose rounding grows like kappa * 1e-16: at
  # kappa = 500 it is the larger error of the two.
  for (n in c(7, 150, 3000)) {
    x <- kde_sample(n)
    for (bw in c(0.3, 4, 60, 500)) {
      ours <- circ_density(x, bw = bw)
      theirs <- circular::density.circular(circular::circular(x), bw = bw)
      expect_lt(max(abs(ours$y - theirs$y)) / max(theirs$y), 1e-12, label = paste(n, bw))
      expect_equal(ours$x, as.numeric(theirs$x), tolerance = 1e-15)
    }
  }
})

test_that("any grid: the mean of the kernels at each point, and a total mass of one", {
  x <- kde_sample(40, seed = 5) + 7   # angles beyond one turn reduce like any other
  for (cs in list(list(n = 2L, from = 0), list(n = 33L, from = -1), list(n = 1000L, from = 2))) {
    d <- circ_density(x, bw = 25, n = cs$n, from = cs$from)
    expect_equal(d$x, cs$from + 2 * pi * (seq_len(cs$n) - 1) / (cs$n - 1))
    direct <- vapply(d$x, function(z) mean(dvm(z, x, 25)), 0)
    expect_lt(max(abs(d$y - direct)) / max(direct), 1e-13, label = paste(cs$n))
  }
  # A trigonometric polynomial of degree below the period is integrated exactly by the mean
  # over a period of the grid.
  d <- circ_density(x, bw = 3, n = 257L)
  expect_equal(mean(d$y[-257L]) * 2 * pi, 1, tolerance = 1e-14)
  expect_identical(d$y[1L], d$y[257L])
})

test_that("bandwidth rules follow circular's, Taylor's with the exact kappa-hat", {
  skip_if_not_installed("circular")
  x <- kde_sample(100, seed = 2)
  cx <- circular::circular(x)
  k <- A1inv(circ_rbar(x))
  taylor <- (3 * 100 * k^2 * besselI(2 * k, 2) / (4 * sqrt(pi) * besselI(k, 0)^2))^(2 / 5)
  expect_equal(circ_density(x)$bw, taylor, tolerance = 1e-13)
  # circular's A1inv is an approximation (to about 1e-3 here), the rest is the same formula.
  expect_equal(circ_density(x)$bw, circular::bw.nrd.circular(cx), tolerance = 5e-3)
  # The same search over the same function: equal to optimize's tolerance, 1e-4.
  expect_equal(circ_density(x, bw = "cv")$bw, circular::bw.cv.ml.circular(cx), tolerance = 1e-4)
  expect_identical(circ_density(x, bw = 10, adjust = 2)$bw, 20)
})

test_that("bad bandwidths and samples are errors naming the argument; print and plot work", {
  x <- kde_sample(20)
  for (bw in list(-1, 0, "silverman", c(1, 2), NA)) {
    expect_error(circ_density(x, bw = bw), "'bw'")
  }
  expect_error(circ_density(c(x, NA)), "'x' has missing")
  expect_error(circ_density(x, bw = 2e8), "'bw'")
  expect_error(circ_density(x, n = 1), "'n'")
  d <- circ_density(x, bw = "cv")
  expect_output(print(d), "likelihood cross-validation")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(d), d)
  expect_identical(plot(d, type = "circle"), d)
})
