# C_bessel_i: its own argument checks, negative x, special values and warnings, and the accuracy
# of each of the three methods against a high-precision reference grid.
bi <- function(x, nu, scaled = FALSE) ormat_call("C_bessel_i", x, nu, scaled)

# The value and every warning message of one call.
with_warnings <- function(expr) {
  msgs <- character(0)
  value <- withCallingHandlers(expr, warning = function(w) {
    msgs <<- c(msgs, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = msgs)
}

msg_x <- "'x' must be a numeric vector."
msg_nu <- "'nu' must be one finite, nonnegative numeric value."
msg_scaled <- "'expon.scaled' must be TRUE or FALSE."
warn_nan <- "NaNs produced: negative 'x' requires an integer 'nu'."
warn_conv <- "Bessel I calculation did not converge for some inputs."
warn_acc <- "Bessel I accuracy may be reduced for very large orders."

test_that("bad arguments raise their message, the first bad argument winning", {
  cases <- list(
    list("factor x", factor(c("a", "b")), 1, FALSE, msg_x),
    list("logical x", TRUE, 1, FALSE, msg_x),
    list("character x", "1", 1, FALSE, msg_x),
    list("all three bad", factor("a"), "z", NA, msg_x),
    list("two orders", 1, c(1, 2), FALSE, msg_nu),
    list("NA order", 1, NA_real_, FALSE, msg_nu),
    list("NA integer order", 1, NA_integer_, FALSE, msg_nu),
    list("infinite order", 1, Inf, FALSE, msg_nu),
    list("negative order", 1, -1, FALSE, msg_nu),
    list("character order", 1, "1", FALSE, msg_nu),
    list("factor order", 1, factor(1), FALSE, msg_nu),
    list("empty order", 1, numeric(0), FALSE, msg_nu),
    list("order and flag bad", 1, -1, NA, msg_nu),
    list("NA flag", 1, 1, NA, msg_scaled),
    list("integer flag", 1, 1, 1L, msg_scaled),
    list("two flags", 1, 1, c(TRUE, FALSE), msg_scaled),
    list("empty flag", 1, 1, logical(0), msg_scaled)
  )
  for (case in cases) {
    expect_error(bi(case[[2]], case[[3]], case[[4]]), case[[5]], fixed = TRUE, label = case[[1]])
  }
})

test_that("accepted argument forms", {
  expect_identical(bi(1:3, 1L), bi(c(1, 2, 3), 1))
  expect_identical_na(bi(c(NA, 2L), 0), c(NA, bi(2, 0)))
  expect_identical(bi(numeric(0), 2), numeric(0))
  expect_identical(bi(integer(0), 2, TRUE), numeric(0))
  # Attributes of x are not carried over.
  got <- bi(matrix(c(a = 1, b = 2, c = 3, d = 4), 2), 1)
  expect_null(attributes(got))
  expect_identical(got, bi(c(1, 2, 3, 4), 1))
})

test_that("negative x, missing values and infinities", {
  i3 <- bi(2, 3)
  expect_identical(bi(c(-2, 2), 3), c(-i3, i3))
  expect_identical(bi(c(-2, 2), 2), rep(bi(2, 2), 2))
  expect_identical(bi(c(-2, 2), 3, TRUE), c(-1, 1) * bi(2, 3, TRUE))
  expect_identical(bi(-0, 0), 1)
  expect_identical(bi(-0, 2.5), 0)
  r <- with_warnings(bi(c(NA, NaN, Inf, -Inf), 1))
  expect_identical_na(r$value, c(NA, NaN, Inf, -Inf))
  expect_length(r$warnings, 0)
  scaled <- bi(c(Inf, -Inf), 1, TRUE)
  expect_identical(scaled, c(0, 0))
  expect_identical(1 / scaled, c(Inf, -Inf))  # -0 for the odd order
  expect_identical(bi(-Inf, 2), Inf)
})

test_that("warnings: texts, one per kind and call, none for overflow or underflow", {
  r <- with_warnings(bi(c(-1, -2, 3, -4), 0.5))
  expect_identical_na(r$value[c(1, 2, 4)], rep(NaN, 3))
  expect_identical(r$warnings, warn_nan)

  r <- with_warnings(bi(0.6627434193491817 * 1e8 * c(1, 1.000001), 1e8))
  expect_true(all(is.finite(r$value) & r$value > 0))
  expect_identical(r$warnings, warn_acc)

  r <- with_warnings(bi(-0.6627434193491817 * 1e8 * c(1, 1.000001), 1e8 + 0.5))
  expect_identical(r$warnings, warn_nan)

  r <- with_warnings(bi(c(800, 1), 0))
  expect_identical(r$value[1], Inf)
  expect_length(r$warnings, 0)
  r <- with_warnings(bi(1, 200))
  expect_identical(r$value, 0)
  expect_length(r$warnings, 0)

  # Both kinds in one call, in their fixed order.
  r <- with_warnings(bi(c(0.6627434193491817 * 1e8, -1), 1e8))
  expect_identical(r$warnings, warn_acc)  # integer order: -1 is no NaN
  r <- with_warnings(bi(c(-1, 0.6627434193491817 * (1e8 + 0.5)), 1e8 + 0.5))
  expect_identical(r$warnings, c(warn_nan, warn_acc))
})

test_that("interrupt polling leaves long vectors intact", {
  x <- rep(c(0.5, 5, 500), length.out = 40000)
  expect_identical(bi(x, 1), rep(bi(c(0.5, 5, 500), 1), length.out = 40000))
})

test_that("every region is as accurate as its method allows on the reference grid", {
  ref <- utils::read.delim(test_path("ref", "bessel_i.tsv"), colClasses = "character")
  x <- as.numeric(ref$x)
  nu <- as.numeric(ref$nu)
  scaled <- ref$scaled == "1"
  hi <- as.numeric(ref$ref)  # hex: parsed exactly
  lo <- as.numeric(ref$ref_lo)
  got <- with_warnings(mapply(bi, x, nu, scaled))
  expect_length(got$warnings, 0)
  got <- got$value

  eps <- 2^-52
  tol <- ifelse(ref$region == "A", 2e-15,
         ifelse(ref$region == "B", 2.5e-15 + ifelse(!scaled & x < nu, nu * 2^-60, 0),
                eps * (32 + (x / (nu + 1))^1.5)))
  tiny <- .Machine$double.xmin
  normal <- is.finite(hi) & hi >= tiny
  rel <- abs((got[normal] - hi[normal]) / hi[normal] - lo[normal])
  bad <- which(normal)[rel > tol[normal]]
  expect_length(bad, 0)
  if (length(bad) > 0) print(cbind(ref[bad, 1:5], got = got[bad], rel = rel[rel > tol[normal]]))

  # Beyond the normal range: overflow to Inf, and underflow to the subnormal or zero value.
  expect_identical(got[is.infinite(hi)], hi[is.infinite(hi)])
  sub <- !is.infinite(hi) & hi < tiny
  expect_true(all(abs(got[sub] - hi[sub]) <= 2^-1074 + tol[sub] * hi[sub]))

  # The grid reaches each region, both sides of each boundary, and the closed forms.
  expect_setequal(unique(ref$region), c("A", "B", "C"))
  expect_setequal(unique(ref$region[ref$source == "closed"]), c("A", "B", "C"))
})
