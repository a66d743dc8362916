# Angles out in the frame they came in: every function that returns angles, for "circular"
# arguments in degrees, hours, the compass and clock templates, and with zero, rotation and
# modulo changed, against circular's own conversion of our plain-radian answer.

skip_if_not_installed("circular")

# One frame per row: circular()'s arguments.
unit_frames <- list(
  degrees = list(units = "degrees"),
  hours = list(units = "hours", template = "clock24"),
  geographics = list(units = "degrees", template = "geographics"),
  geographics_radians = list(units = "radians", template = "geographics"),
  zero_clock = list(units = "radians", zero = 1, rotation = "clock"),
  zero_counter_2pi = list(units = "degrees", zero = -2, rotation = "counter", modulo = "2pi"),
  clock_pi = list(units = "hours", zero = 0.5, rotation = "clock", modulo = "pi")
)

in_frame <- function(v_rad, fr) {
  # The angle v_rad (radians from east) written in frame fr, as circular writes it.
  do.call(circular::conversion.circular,
          c(list(circular::circular(v_rad)), fr[setdiff(names(fr), "template")],
            list(template = fr$template)))
}

# circular's conversion of our plain answer into the argument's frame: the reference.
circular_says <- function(plain, like) {
  cp <- attr(like, "circularp")
  circular::conversion.circular(circular::circular(plain), units = cp$units, type = cp$type,
                                template = cp$template, modulo = cp$modulo, zero = cp$zero,
                                rotation = cp$rotation)
}

plain <- function(x) Ormathic:::.check_angle(x, "x")

test_that("quantiles, draws and circ_mean round trip through each frame as circular returns them", {
  p <- c(0.01, 0.3, 0.5, 0.97)
  for (nm in names(unit_frames)) {
    fr <- unit_frames[[nm]]
    mu <- in_frame(2.5, fr)
    x <- in_frame(c(0.3, 1.1, 2.9, -2.8, 0.7), fr)
    cases <- list(
      qvm = function(m) qvm(p, m, 3),
      rvm = function(m) rvm(4, m, 3),
      qcardioid = function(m) qcardioid(p, m, 0.3),
      rcardioid = function(m) rcardioid(4, m, 0.3),
      qwrappedcauchy = function(m) qwrappedcauchy(p, m, 0.6),
      rwrappedcauchy = function(m) rwrappedcauchy(4, m, 0.6)
    )
    for (fn in names(cases)) {
      set.seed(7)
      got <- cases[[fn]](mu)
      set.seed(7)
      want <- circular_says(cases[[fn]](plain(mu)), mu)
      expect_identical(got, want, label = paste(fn, nm))
    }
    expect_identical(circ_mean(x), circular_says(circ_mean(plain(x)), x), label = nm)
    # circular's own mean, through its own arithmetic: equal to rounding.
    got <- circ_mean(x)
    peer <- circular::mean.circular(x)
    expect_identical(attributes(got), attributes(peer), label = nm)
    expect_equal(as.numeric(got), as.numeric(peer), tolerance = 1e-13, label = nm)
  }
})

test_that("plain numbers in give plain radians out; lavm's mu is no angle", {
  expect_identical(qvm(0.5, mu = 1, kappa = 2), 1)
  expect_false(inherits(rcardioid(3, 1, 0.2), "circular"))
  expect_false(inherits(circ_mean(c(1, 2)), "circular"))
  # qvm(0.5, mu = 90 degrees) is 90 degrees, no longer 1.570796.
  got <- qvm(0.5, mu = circular::circular(90, units = "degrees"), kappa = 2)
  expect_s3_class(got, "circular")
  expect_equal(as.numeric(got), 90, tolerance = 1e-14)
  # x as circular does not make lavm's draws angles of its frame: only mu would, and it is none.
  expect_false(inherits(rlavm(2, 0.5, 2), "circular"))
})

test_that("fits report mu in the data's frame: coef, vcov, confint, direction, fitted", {
  set.seed(3)
  r <- rwrappedcauchy(80, 2.5, 0.7)
  # (A frame with modulo "pi" folds the data onto half the circle: other data, not another frame.)
  for (nm in setdiff(names(unit_frames), "clock_pi")) {
    fr <- unit_frames[[nm]]
    x <- in_frame(r, fr)
    for (law in c("vm", "wrappedcauchy", "cardioid")) {
      fit <- suppressWarnings(circ_fit(x, law))
      ref <- suppressWarnings(circ_fit(r, law))
      lab <- paste(law, nm)
      expect_equal(fit$coefficients, ref$coefficients, tolerance = 1e-10, label = lab)
      mu_ref <- circular_says(ref$coefficients[["mu"]], x)
      expect_identical(fit$direction, circular_says(fit$coefficients[["mu"]], x), label = lab)
      expect_equal(as.numeric(fit$direction), as.numeric(mu_ref), tolerance = 1e-10, label = lab)
      expect_identical(coef(fit)[["mu"]], as.numeric(fit$direction), label = lab)
      expect_identical(fitted(fit), circular_says(rep(fit$coefficients[["mu"]], 80), x), label = lab)
      # Standard errors in the data's units; the covariance with the second parameter changes
      # sign in a clockwise frame.
      s <- c(radians = 1, degrees = 180 / pi, hours = 12 / pi)[[fr$units]]
      clock <- identical(fr$rotation, "clock") || !is.null(fr$template)
      expect_equal(vcov(fit), ref$vcov * outer(c(s * if (clock) -1 else 1, 1), c(s * if (clock) -1 else 1, 1)),
                   tolerance = 1e-8, label = lab)
      ci <- confint(fit, "mu")
      se <- sqrt(vcov(fit)[1, 1])
      expect_equal(as.numeric(ci), coef(fit)[["mu"]] + c(-1, 1) * qnorm(0.975) * se, label = lab)
    }
  }
})

test_that("tests print directions in the data's frame", {
  x <- circular::circular(c(10, 20, 350, 5, 40, 15, 30, 355), units = "degrees",
                          template = "geographics")
  r <- rayleigh_test(x, mu = circular::circular(0, units = "degrees", template = "geographics"))
  expect_match(r$alternative, "mu = 0 degrees", fixed = TRUE)
  # mu alone a circular object: its frame.
  r <- rayleigh_test(plain(x), mu = circular::circular(270, units = "degrees"))
  expect_match(r$alternative, "mu = 270 degrees", fixed = TRUE)
  set.seed(1)
  w <- watson_test(x, "vm", B = 9)
  expect_equal(w$estimate[["mu"]], as.numeric(circ_mean(x)), tolerance = 1e-12)
  expect_output(print(circ_fit(x)), "mu in degrees clockwise from north")
})

test_that("residuals: the angle from the fitted direction in the data's units and rotation", {
  b <- c(10, 20, 350, 5, 40, 15, 30, 355, 100)
  x <- circular::circular(b, units = "degrees", template = "geographics")
  fit <- circ_fit(x)
  m <- coef(fit)[["mu"]]
  expect_equal(residuals(fit, "angle"), ((b - m + 180) %% 360) - 180, tolerance = 1e-12)
})

test_that("plots label the data's frame: compass north up and clockwise, a clock as a clock", {
  ax <- function(...) Ormathic:::.plot_axis(attr(circular::circular(0, ...), "circularp"))
  g <- ax(units = "degrees", template = "geographics")
  expect_identical(g$labels, c("N 0\u00b0", "E 90\u00b0", "S 180\u00b0", "W 270\u00b0"))
  expect_equal(g$at, c(pi / 2, 0, -pi / 2, -pi), tolerance = 1e-15)
  h <- ax(units = "hours", template = "clock24")
  expect_identical(h$labels, c("0h", "6h", "12h", "18h"))
  expect_equal(h$at, c(pi / 2, 0, -pi / 2, -pi), tolerance = 1e-15)
  z <- ax(units = "radians", zero = 1)
  expect_equal(z$at, 1 + c(0, pi / 2, pi, 3 * pi / 2), tolerance = 1e-15)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  x <- circular::circular(c(10, 20, 350, 5, 40, 15, 30, 355), units = "degrees",
                          template = "geographics")
  for (h in c("rose", "bars", "none")) {
    expect_invisible(plot(circ_fit(x, "wrappedcauchy"), hist = h))
  }
  expect_error(plot(circ_fit(x), hist = "pie"), "should be one of")
})
