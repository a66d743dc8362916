# Rates of the von Mises PC priors as the R functions give them, written for the host test that
# holds them to the engine's own rates (test_pc_lambda_r.cpp). host/run-tests.sh runs it.
# Usage: Rscript host/tests/write_pc_lambda_r.R LIBDIR OUTFILE
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(Ormathic, lib.loc = normalizePath(args[[1]])))
# Both sides of the engine's small-u switch (1e-5), the three pieces of the Newton start
# (breaks at 0.53 and 0.85) and u close to 1.
u <- c(1e-6, 1e-5, 1.2e-5, 1e-3, 0.1, 0.3, 0.5, 0.53, 0.7, 0.85, 0.9, 0.99, 0.999)
alpha <- c(0.01, 0.1, 0.5, 0.9, 0.99)
grid <- expand.grid(u = u, alpha = alpha)
rows <- rbind(
  data.frame(selector = 1, grid, lambda = pc_lambda_vm0(grid$u, grid$alpha)),
  data.frame(selector = 0, grid, lambda = pc_lambda_vminf(grid$u, grid$alpha))
)
writeLines(c("selector\tu\talpha\tlambda",
             sprintf("%d\t%a\t%a\t%a", rows$selector, rows$u, rows$alpha, rows$lambda)),
           args[[2]])
