# Runs the testthat suite against the package installed in the library given as first argument
# and ends with one summary line; exits non-zero when any expectation fails or errors.
args <- commandArgs(trailingOnly = TRUE)
lib <- normalizePath(args[[1]])
filter <- if (length(args) > 1) args[[2]] else NULL
.libPaths(c(lib, .libPaths()))
Sys.setenv(ORMATHIC_LIB = lib, R_LIBS = paste(c(lib, .libPaths()), collapse = ":"))
library(testthat)
res <- as.data.frame(test_dir("tests/testthat", package = "Ormathic", load_package = "installed",
                              filter = filter, reporter = ProgressReporter$new(show_praise = FALSE),
                              stop_on_failure = FALSE))
failed <- sum(res$failed) + sum(res$error)
passed <- sum(res$nb) - sum(res$failed) - sum(res$skipped)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", passed, failed, sum(res$skipped)))
quit(status = if (failed > 0) 1 else 0)
