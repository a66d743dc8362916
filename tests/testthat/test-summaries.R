# circ_mean(), circ_rbar(), circ_var(), circ_sd() and the reading of "circular" objects.

test_that("summaries of small samples with known values", {
  d <- 0.3
  x <- c(1 - d, 1 + d)
  expect_equal(circ_mean(x), 1, tolerance = 1e-15)
  expect_equal(circ_rbar(x), cos(d), tolerance = 1e-15)
  expect_equal(circ_var(x), 2 * sin(d / 2)^2, tolerance = 1e-15)
  expect_equal(circ_sd(x), sqrt(-2 * log(cos(d))), tolerance = 1e-15)
  # The mean direction lies in (-pi, pi], whatever the turns of the angles.
  expect_equal(circ_mean(c(pi - 0.1, -pi + 0.1) + 2 * pi * c(3, -5)), pi, tolerance = 1e-13)
  expect_equal(circ_mean(c(0.1, 2 * pi - 0.1)), 0, tolerance = 1e-15)
})

test_that("the circular variance keeps its digits for a concentrated sample", {
  d <- 1e-7
  x <- 2 + c(-d, d)
  # 1 - Rbar would cancel to about 1e-14 relative error in the difference of 1 and cos(d).
  expect_equal(circ_var(x), 2 * sin(d / 2)^2, tolerance = 1e-8)
  expect_equal(circ_sd(x), d, tolerance = 1e-8)
})

test_that("empty samples, Rbar = 0, missing values and na.rm", {
  for (f in list(circ_mean, circ_rbar, circ_var, circ_sd)) {
    expect_identical_na(f(numeric(0)), NaN)
    expect_identical_na(f(c(NA, 1)), NA_real_)
    expect_identical_na(f(c(NaN, 1)), NaN)
    expect_identical(f(c(NA, 1, 2), na.rm = TRUE), f(c(1, 2)))
  }
  # Balanced samples: Rbar is rounding noise and the standard deviation large.
  expect_lt(circ_rbar(c(1, 1 + pi / 2, 1 + pi, 1 + 3 * pi / 2)), 1e-15)
  expect_gt(circ_sd(c(1, 1 + pi / 2, 1 + pi, 1 + 3 * pi / 2)), 8)
  expect_error(circ_mean("a"), "'x' must be a numeric vector", fixed = TRUE)
  expect_error(circ_rbar(1, na.rm = NA), "'na.rm' must be TRUE or FALSE", fixed = TRUE)
  expect_identical(tryCatch(circ_var(list(1)), error = conditionCall), quote(circ_var(list(1))))
})

test_that(".check_angle reads circular objects as plain radians, counter-clockwise from zero", {
  as_circ <- function(x, units, zero = 0, rotation = "counter") {
    structure(x, circularp = list(type = "angles", units = units, template = "none",
                                  modulo = "asis", zero = zero, rotation = rotation),
              class = c("circular", "numeric"))
  }
  chk <- function(x) Ormathic:::.check_angle(x, "x")
  expect_identical(chk(as_circ(c(0, 90, 180), "degrees")), c(0, 90, 180) / 180 * pi)
  expect_identical(chk(as_circ(c(6, 12), "hours")), c(6, 12) / 12 * pi)
  # A compass bearing (zero at north, clockwise): east is 0, north pi/2, west pi.
  got <- chk(as_circ(c(90, 0, 270), "degrees", zero = pi / 2, rotation = "clock"))
  expect_equal(got, c(0, pi / 2, -pi), tolerance = 1e-15)
  expect_plain_double(chk(as_circ(c(a = 1), "radians")))
  expect_identical(chk(c(a = 1L)), 1)
  expect_error(chk(as_circ("1", "radians")), "'x' must be a numeric vector", fixed = TRUE)
  expect_error(chk(as_circ(1, "grads")), "'x' must be a numeric vector", fixed = TRUE)
  # The user's call is named, as .check_numeric names it.
  f <- function(x) Ormathic:::.check_angle(x, "x")
  expect_identical(tryCatch(f("a"), error = conditionCall), quote(f("a")))
})

test_that("circular objects agree with circular's own conversion", {
  skip_if_not_installed("circular")
  cases <- list(list(units = "degrees", template = "geographics"),
                list(units = "hours", template = "clock24"),
                list(units = "radians", zero = 1, rotation = "clock"),
                list(units = "degrees", zero = -2, rotation = "counter"))
  v <- c(0, 10, 123.4, 350, -20)
  for (cs in cases) {
    x <- do.call(circular::circular, c(list(v), cs))
    want <- as.numeric(circular::conversion.circular(x, units = "radians", zero = 0,
                                                     rotation = "counter"))
    expect_equal(Ormathic:::.check_angle(x, "x"), want, tolerance = 1e-15,
                 label = paste(unlist(cs), collapse = " "))
  }
  x <- circular::circular(c(10, 20, 40), units = "degrees", template = "geographics")
  expect_equal(Ormathic:::.check_angle(circ_mean(x), "m"),
               circ_mean(Ormathic:::.check_angle(x, "x")), tolerance = 1e-15)
})
