# Rates of the von Mises PC priors as the R functions give them, for the host test that holds
# them to the engine's own rates. Run from the package root with the package installed:
#   Rscript host/data/gen_pc_lambda_r.R
library(Ormathic)
u <- c(1e-6, 1e-5, 1.2e-5, 1e-3, 0.1, 0.3, 0.5, 0.53, 0.7, 0.85, 0.9, 0.99, 0.999)
alpha <- c(0.01, 0.1, 0.5, 0.9, 0.99)
grid <- expand.grid(u = u, alpha = alpha)
rows <- rbind(
  data.frame(selector = 1, grid, lambda = pc_lambda_vm0(grid$u, grid$alpha)),
  data.frame(selector = 0, grid, lambda = pc_lambda_vminf(grid$u, grid$alpha))
)
out <- file.path("host", "data", "pc_lambda_r.tsv")
writeLines(c("selector\tu\talpha\tlambda",
             sprintf("%d\t%.17g\t%.17g\t%.17g", rows$selector, rows$u, rows$alpha, rows$lambda)),
           out)
