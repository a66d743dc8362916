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
