# The registration table, read from R: the routine list itself lives once, in src/routines.h.
registered <- getDLLRegisteredRoutines("Ormathic")

test_that("only .Call routines are registered, each under an interface name", {
  calls <- registered$.Call
  names <- unname(vapply(calls, function(r) r$name, ""))
  nargs <- vapply(calls, function(r) as.integer(r$numParameters), 0L)
  expect_false(anyDuplicated(names) > 0)
  # R's d/p/q/r letter and the family; for the PC priors three arguments for d, p, q, two for r.
  # The lavm fit's routines (registered, not exported) come after the others.
  fit <- names %in% fit_routines
  expect_identical(names[fit], fit_routines)
  expect_identical(which(fit), length(names) - rev(seq_along(fit_routines)) + 1L)
  expect_true(all(grepl("^(Ormat_C_[dpqr][a-z0-9_]+|C_bessel_i)$", names[!fit])))
  pc <- grepl("^Ormat_C_[dpqr]pc_", names)
  expect_identical(unname(nargs[pc]), ifelse(grepl("^Ormat_C_r", names[pc]), 2L, 3L))
  for (other in c(".C", ".Fortran", ".External")) expect_length(registered[[other]], 0)
})

test_that("R refuses a wrong argument count and unregistered symbols", {
  expect_error(.Call("Ormat_C_dvm", 1, 0, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  expect_error(.Call("Ormat_C_rpc_wc", 1, 1, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  for (sym in c("bessel_i", "Ormat_cloglike_lavm", "bessel_i0e")) {
    expect_error(.Call(sym, 1, 1, FALSE, PACKAGE = "Ormathic"), "not available")
  }
})
