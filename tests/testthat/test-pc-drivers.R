# Calling conventions shared by the twenty prior routines: lengths, guards, counts and the
# random-number stream.

test_that("results have the length of the first argument; extra rate elements are ignored", {
  for (fam in pc_families) {
    for (what in c("d", "p", "q")) {
      expect_identical(pc_call(what, fam, numeric(0), numeric(0), FALSE), numeric(0))
      one <- pc_call(what, fam, 0.3, 2, FALSE)
      expect_identical(pc_call(what, fam, 0.3, c(2, 5, 7), FALSE), one)
    }
    expect_identical(pc_call("r", fam, 0L, numeric(0)), numeric(0))
  }
})

test_that("short or non-double arguments are refused before anything is allocated", {
  for (fam in pc_families) {
    for (what in c("d", "p", "q")) {
      expect_error(pc_call(what, fam, c(0.1, 0.2), 1, FALSE),
                   "'lambda' must be a double vector of length >= n", fixed = TRUE)
      expect_error(pc_call(what, fam, c(0.1, 0.2), c(1L, 1L), FALSE),
                   "'lambda' must be a double vector of length >= n", fixed = TRUE)
      expect_error(pc_call(what, fam, 1L, 1, FALSE), "must be a double vector", fixed = TRUE)
    }
    expect_error(pc_call("r", fam, 3L, c(1, 1)),
                 "'lambda' must be a double vector of length >= n", fixed = TRUE)
  }
})

test_that("a negative or NA count raises R's own error and draws nothing", {
  for (fam in pc_families) {
    set.seed(11)
    expect_error(pc_call("r", fam, -1L, 1), "negative")
    expect_error(pc_call("r", fam, NA_integer_, 1), "negative")
    u <- runif(1)
    set.seed(11)
    expect_identical(runif(1), u)
  }
})

test_that("draws are the quantiles at runif's uniforms, one uniform per element, valid or not", {
  lam <- c(0.5, 2, 0, 7, NaN, 1e3, -1, 0.01, Inf, 3)
  n <- length(lam)
  for (fam in pc_families) {
    set.seed(42)
    r <- pc_call("r", fam, n, lam)
    after <- runif(3)
    set.seed(42)
    u <- runif(n)
    expect_identical(runif(3), after, label = paste(fam, "stream position"))
    expect_identical(r, pc_call("q", fam, u, lam, FALSE), label = fam)
    expect_identical(is.nan(r), !(is.finite(lam) & lam > 0))
  }
})

test_that("the cardioid prior with base 1/2 draws exactly 0 at about the rate of its atom", {
  set.seed(7)
  r <- pc_call("r", "card", 20000L, rep(1, 20000))
  atom <- exp(-0.8325546111576977)
  expect_equal(mean(r == 0), atom, tolerance = 4 * sqrt(atom * (1 - atom) / 20000) / atom)
  expect_true(all(r[r != 0] > 0 & r[r != 0] <= 0.5))
  set.seed(7)
  r <- pc_call("r", "vminf", 20000L, rep(1, 20000))
  e1 <- exp(-1)
  expect_equal(mean(r == 0), e1, tolerance = 4 * sqrt(e1 * (1 - e1) / 20000) / e1)
})
