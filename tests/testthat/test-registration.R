# The registration table is the package's interface with R: names, order and argument counts.
registered_routines <- data.frame(
  name = c(
    "Ormat_C_dvm", "Ormat_C_dlavm",
    "Ormat_C_dpc_vm0", "Ormat_C_ppc_vm0", "Ormat_C_qpc_vm0", "Ormat_C_rpc_vm0",
    "Ormat_C_dpc_vminf", "Ormat_C_ppc_vminf", "Ormat_C_qpc_vminf", "Ormat_C_rpc_vminf",
    "Ormat_C_pvm", "Ormat_C_qvm", "Ormat_C_rvm",
    "Ormat_C_plavm", "Ormat_C_qlavm", "Ormat_C_rlavm",
    "C_bessel_i", "Ormat_C_dcardioid", "Ormat_C_dwrappedcauchy",
    "Ormat_C_dpc_card0", "Ormat_C_ppc_card0", "Ormat_C_qpc_card0", "Ormat_C_rpc_card0",
    "Ormat_C_dpc_card", "Ormat_C_ppc_card", "Ormat_C_qpc_card", "Ormat_C_rpc_card",
    "Ormat_C_dpc_wc", "Ormat_C_ppc_wc", "Ormat_C_qpc_wc", "Ormat_C_rpc_wc"
  ),
  nargs = c(4, 4, 3, 3, 3, 2, 3, 3, 3, 2, 6, 4, 4, 5, 4, 4, 3, 4, 4,
            3, 3, 3, 2, 3, 3, 3, 2, 3, 3, 3, 2),
  stringsAsFactors = FALSE
)

test_that("the .Call table lists the routines in order with their argument counts", {
  routines <- getDLLRegisteredRoutines("Ormathic")
  calls <- routines$.Call
  expect_identical(unname(vapply(calls, function(r) r$name, "")), registered_routines$name)
  expect_identical(unname(vapply(calls, function(r) as.numeric(r$numParameters), 0)),
                   registered_routines$nargs)
  for (other in c(".C", ".Fortran", ".External")) expect_length(routines[[other]], 0)
})

test_that("R refuses a wrong argument count and unregistered symbols", {
  expect_error(.Call("Ormat_C_dvm", 1, 0, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  expect_error(.Call("Ormat_C_rpc_wc", 1, 1, 1, PACKAGE = "Ormathic"), "Incorrect number of arguments")
  for (sym in c("bessel_i", "Ormat_cloglike_lavm", "bessel_i0e")) {
    expect_error(.Call(sym, 1, 1, FALSE, PACKAGE = "Ormathic"), "not available")
  }
})
