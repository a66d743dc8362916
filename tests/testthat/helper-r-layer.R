# Expectations for the argument and result rules that every user-level function shares.

# f(...) warns exactly once, "NaNs produced", and returns the value.
expect_one_nan_warning <- function(expr) {
  msgs <- character(0)
  value <- withCallingHandlers(expr, warning = function(w) {
    msgs <<- c(msgs, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_identical(msgs, "NaNs produced")
  value
}

# A plain double vector: no names, no dim, no other attributes.
expect_plain_double <- function(x) {
  expect_type(x, "double")
  expect_null(attributes(x))
}

# expect_identical() of testthat's third edition takes NA and NaN for equal; this one tells them
# apart, which is often the point.
expect_identical_na <- function(object, expected, ...) {
  expect_identical(list(value = object, nan = is.nan(object)),
                   list(value = expected, nan = is.nan(expected)), ...)
}
