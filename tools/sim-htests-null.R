# Large simulations under the null for the p-values of rayleigh_test(), kuiper_test() and
# watson_test(): rejection rates at 1, 5 and 10 % and a Kolmogorov-Smirnov test of the p-values'
# uniformity. (tests/testthat/test-htests.R and test-htests-pvalues.R run small versions; the
# null tables behind the Kuiper and Watson p-values are made by tools/gen-htests-tables.R.)
# Usage: Rscript tools/sim-htests-null.R [reps] [vm_reps]   (with the package installed;
# vm_reps = 0 leaves out the von Mises bootstrap)
library(Ormathic)
args <- as.integer(commandArgs(trailingOnly = TRUE))
reps <- if (length(args) >= 1L) args[1L] else 20000L
vm_reps <- if (length(args) >= 2L) args[2L] else 400L
set.seed(2026)
summarise <- function(p) {
  c(`<=1%` = mean(p <= 0.01), `<=5%` = mean(p <= 0.05), `<=10%` = mean(p <= 0.10),
    ks_p = suppressWarnings(stats::ks.test(p, "punif"))$p.value)
}
cat(sprintf("Uniform null, %d samples per n (s.e. of a 5%% rate: %.4f)\n", reps,
            sqrt(0.05 * 0.95 / reps)))
for (n in c(5L, 10L, 20L, 50L, 200L)) {
  p <- t(vapply(seq_len(reps), function(i) {
    x <- stats::runif(n, -pi, pi)
    c(rayleigh_test(x)$p.value, kuiper_test(x)$p.value, watson_test(x)$p.value)
  }, numeric(3)))
  out <- rbind(rayleigh = summarise(p[, 1]), kuiper = summarise(p[, 2]),
               watson = summarise(p[, 3]))
  cat(sprintf("\nn = %d\n", n))
  print(round(out, 4))
}
if (vm_reps == 0L) quit(save = "no")
cat(sprintf("\nVon Mises null (Watson, parametric bootstrap B = 199), %d samples per case\n",
            vm_reps))
for (case in list(c(n = 30, kappa = 0.5), c(n = 30, kappa = 4), c(n = 100, kappa = 2))) {
  p <- vapply(seq_len(vm_reps), function(i) {
    watson_test(rvm(case[["n"]], 1, case[["kappa"]]), "vm", B = 199)$p.value
  }, 0)
  cat(sprintf("\nn = %d, kappa = %g\n", case[["n"]], case[["kappa"]]))
  print(round(summarise(p), 4))
}
