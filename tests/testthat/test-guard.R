# Vectors that are too short or not double are refused before anything is read or allocated.
test_that("dvm refuses short or non-double vectors with an error naming the argument", {
  cases <- list(
    list(args = list(c(0, 1), 0, c(1, 1), TRUE), msg = "'mu' must be a double vector of length >= n"),
    list(args = list(c(0, 1), c(0, 0), 1, TRUE), msg = "'kappa' must be a double vector of length >= n"),
    list(args = list(c(0, 1), c(0L, 0L), c(1, 1), TRUE), msg = "'mu' must be a double vector"),
    list(args = list(1:2, c(0, 0), c(1, 1), TRUE), msg = "'theta' must be a double vector"),
    list(args = list(0, NULL, 1, TRUE), msg = "'mu' must be a double vector"),
    list(args = list(0, "a", 1, TRUE), msg = "'mu' must be a double vector")
  )
  for (case in cases) {
    expect_error(do.call(ormat_call, c("Ormat_C_dvm", case$args)), case$msg, fixed = TRUE)
  }
  # R is still alive and the routine works after the refusals.
  expect_equal(ormat_call("Ormat_C_dvm", 0, 0, 0, FALSE), 1 / (2 * pi))
})

test_that("empty inputs with empty parameters are valid", {
  expect_identical(ormat_call("Ormat_C_dvm", double(), double(), double(), TRUE), double())
})
