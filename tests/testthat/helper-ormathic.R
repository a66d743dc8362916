# Shared by the test files: calling the registered routines and reading reference tables.
ormat_call <- function(name, ...) .Call(name, ..., PACKAGE = "Ormathic")

read_ref <- function(name) {
  utils::read.delim(test_path("ref", name), colClasses = "numeric", comment.char = "#")
}

# Largest error relative to max(1, |reference|).
scaled_error <- function(got, ref) abs(got - ref) / pmax(1, abs(ref))

# The lavm fit's internal routines, whose arguments test-lavm-fit.R and test-lavm-fit-sparse.R
# try themselves: the engine loop, and the sparse kernels on Matrix's slots.
fit_routines <- c("Ormat_C_lavm_engine_eval", "Ormat_C_lavm_csc_prod", "Ormat_C_lavm_chol_solve")

ormathic_so_path <- function() getLoadedDLLs()[["Ormathic"]][["path"]]
