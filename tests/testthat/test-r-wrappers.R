# The shared wrapper machinery: results in chunks equal one call over full-length vectors, missing
# values and the NaN warning map back onto short arguments across chunks.

vcall <- get(".vcall", envir = asNamespace("Ormathic"))
dvm_call <- function(a) .Call("Ormat_C_dvm", a[[1L]], a[[2L]], a[[3L]], FALSE, PACKAGE = "Ormathic")

test_that("chunked calls equal one call over recycled full-length vectors, bit for bit", {
  set.seed(7)
  n <- 100L
  x <- runif(n, -4, 4)
  # Short lengths that divide the chunk, that do not (so chunks start inside the recycling
  # period), one element short of n, and full length; missing values among them.
  cases <- list(
    list(mu = 0.3, kappa = 2),
    list(mu = c(0.1, NA, -1), kappa = c(1, 2, 3, 4)),
    list(mu = runif(n - 1L), kappa = c(0.5, NaN, 8)),
    list(mu = runif(n), kappa = rep_len(c(1, 20), n))
  )
  for (cs in cases) {
    full <- dvm_call(list(x, rep_len(cs$mu, n), rep_len(cs$kappa, n)))
    for (chunk in c(7L, 8L, 64L, 4096L)) {
      got <- vcall(n, list(x, cs$mu, cs$kappa), dvm_call, chunk = chunk)
      expect_identical(got, full, info = sprintf("chunk %d, lengths %s", chunk,
                                                 toString(lengths(cs))))
    }
  }
})

test_that("a generator called in chunks draws the stream of one call", {
  lambda <- c(1, 2, 3)
  n <- 10000L  # more than one chunk
  set.seed(11)
  want <- .Call("Ormat_C_rpc_wc", n, rep_len(lambda, n), PACKAGE = "Ormathic")
  set.seed(11)
  expect_identical(rpc_wc(n, lambda), want)
})

test_that("NA and NaN come back from short arguments; only invalid values warn", {
  n <- 9000L  # several chunks
  x <- seq(-3, 3, length.out = n)
  x[c(5L, 4500L)] <- c(NA, NaN)
  mu <- c(0, NaN, 0.5)
  kappa <- c(1, 2, NA, 4)
  got <- dvm(x, mu, kappa)
  # Base R's rule on the recycled arguments: NA where any input is NA, else NaN where any is NaN.
  a <- lapply(list(x, mu, kappa), rep_len, n)
  na <- Reduce(`|`, lapply(a, function(v) is.na(v) & !is.nan(v)))
  nan <- !na & Reduce(`|`, lapply(a, is.nan))
  expect_identical(which(is.na(got) & !is.nan(got)), which(na))
  expect_identical(which(is.nan(got)), which(nan))
  ok <- !na & !nan
  expect_identical(got[ok], .Call("Ormat_C_dvm", a[[1L]], a[[2L]], a[[3L]], FALSE,
                                  PACKAGE = "Ormathic")[ok])
  expect_silent(dvm(x, mu, kappa))
  expect_silent(ppc_vm0(c(1, NA, 2), c(1, NaN), lower.tail = FALSE))
  # An invalid parameter where no input is missing warns once, even with missing values elsewhere.
  got <- expect_one_nan_warning(dvm(c(NA, 1, 2), 0, c(1, -1, 1)))
  expect_identical_na(got[1:2], c(NA, NaN))
  expect_one_nan_warning(qpc_wc(c(NA, 2, 0.5), 1, lower.tail = FALSE))
})

