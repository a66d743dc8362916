# The registration table, read from R: the routine list itself lives once, in src/routines.h.
registered <- getDLLRegisteredRoutines("Ormathic")

# The interface's rows: their place, order and arity do not move.
interface_rows <- c(
  Ormat_C_dvm = 4L,
  Ormat_C_dlavm = 4L,
  Ormat_C_dpc_vm0 = 3L,
  Ormat_C_ppc_vm0 = 3L,
  Ormat_C_qpc_vm0 = 3L,
  Ormat_C_rpc_vm0 = 2L,
  Ormat_C_dpc_vminf = 3L,
  Ormat_C_ppc_vminf = 3L,
  Ormat_C_qpc_vminf = 3L,
  Ormat_C_rpc_vminf = 2L,
  Ormat_C_pvm = 6L,
  Ormat_C_qvm = 4L,
  Ormat_C_rvm = 4L,
  Ormat_C_plavm = 5L,
  Ormat_C_qlavm = 4L,
  Ormat_C_rlavm = 4L,
  C_bessel_i = 3L,
  Ormat_C_dcardioid = 4L,
  Ormat_C_dwrappedcauchy = 4L,
  Ormat_C_dpc_card0 = 3L,
  Ormat_C_ppc_card0 = 3L,
  Ormat_C_qpc_card0 = 3L,
  Ormat_C_rpc_card0 = 2L,
  Ormat_C_dpc_card = 3L,
  Ormat_C_ppc_card = 3L,
  Ormat_C_qpc_card = 3L,
  Ormat_C_rpc_card = 2L,
  Ormat_C_dpc_wc = 3L,
  Ormat_C_ppc_wc = 3L,
  Ormat_C_qpc_wc = 3L,
  Ormat_C_rpc_wc = 2L
)

test_that("the interface's rows come first, in order; internal routines only after them", {
  calls <- registered$.Call
  names <- vapply(calls, function(r) r$name, "")
  nargs <- vapply(calls, function(r) as.integer(r$numParameters), 0L)
  n <- length(interface_rows)
  expect_identical(unname(names[seq_len(n)]), names(interface_rows))
  expect_identical(unname(nargs[seq_len(n)]), unname(interface_rows))
  expect_false(anyDuplicated(names) > 0)
  expect_true(all(grepl("^Ormat_C_[a-z0-9_]+$", names[-seq_len(n)])))
  for (other in c(".C", ".Fortran", ".External")) expect_length(registered[[other]], 0)
})

test_that("R refuses a wrong argument count and unregistered symbols", {
  expect_error(.Call("Ormat_C_dvm", 1, 0, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  expect_error(.Call("Ormat_C_rpc_wc", 1, 1, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  for (sym in c("bessel_i", "Ormat_cloglike_lavm", "bessel_i0e")) {
    expect_error(.Call(sym, 1, 1, FALSE, PACKAGE = "Ormathic"), "not available")
  }
})
