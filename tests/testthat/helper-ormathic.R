# Shared by the test files: calling the registered routines and reading reference tables.
ormat_call <- function(name, ...) .Call(name, ..., PACKAGE = "Ormathic")

read_ref <- function(name) {
  utils::read.delim(test_path("ref", name), colClasses = "numeric", comment.char = "#")
}

# Largest error relative to max(1, |reference|).
scaled_error <- function(got, ref) abs(got - ref) / pmax(1, abs(ref))

# Routines registered for the lavm fit only: never exported by the library.
fit_routines <- "Ormat_C_lavm_engine_eval"

ormathic_so_path <- function() getLoadedDLLs()[["Ormathic"]][["path"]]
