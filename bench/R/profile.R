# One routine in a loop for a few seconds, for perf to sample. Usage: Rscript profile.R CASE
source(file.path("bench", "R", "common.R"))
case <- commandArgs(trailingOnly = TRUE)[1]
secs <- if (quick) 1 else 3
n <- 1e5
set.seed(1)
theta <- runif(n, -pi, pi)
mu <- rep(0.3, n)
g <- table_for(2)
pr <- runif(n)
f <- switch(case,
  dvm = function() .Call("Ormat_C_dvm", theta, mu, rep(2, n), FALSE, PACKAGE = "Ormathic"),
  pvm = function() .Call("Ormat_C_pvm", theta, mu, 0L, FALSE, g$angles, g$logits, PACKAGE = "Ormathic"),
  qvm = function() .Call("Ormat_C_qvm", pr, mu, g$angles, g$logits, PACKAGE = "Ormathic"),
  bessel_B = function() bessel_i(1e4 * (1 + 1e-6 * theta), 0, TRUE),
  bessel_C = function() bessel_i(100 * (1 + 1e-6 * theta), 2.5, TRUE),
  stop("unknown case ", case))
t0 <- cpu_now()
while (cpu_now() - t0 < secs) f()
