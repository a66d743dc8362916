# Speed of the exact distribution function and quantiles (one compiled call for a scalar
# kappa) beside the .Call of the density, and the time to build a fresh table, in one process.
# Sourced by speed.R (rows join bench/out/speed.tsv); run alone (Rscript bench/R/speed_exact.R
# from the repository root, with Ormathic on the library path) it writes
# bench/out/speed_exact.tsv and prints the ratios.
#
# Goals: pvm() exact <= 3x the .Call dvm per element at kappa 2 and 100, qvm() exact <= 6x; a
# table for a fresh kappa <= 1 ms.
standalone <- !exists("record", mode = "function")
if (standalone) {
  source(file.path("bench", "R", "common.R"))
  set.seed(20261217)
}
message("exact p and q")
ne <- if (quick) 2e4 else 1e5
theta_e <- runif(ne, -pi, pi)
p_e <- runif(ne)
mu_e <- rep(0.3, ne)
for (kappa in c(2, 100)) {
  case <- sprintf("kappa=%g", kappa)
  kap_e <- rep(kappa, ne)
  vm_grid(kappa)
  time_and_record("exact", case, ".Call dvm", ne,
                  function() .Call("Ormat_C_dvm", theta_e, mu_e, kap_e, FALSE, PACKAGE = "Ormathic"))
  time_and_record("exact", case, "pvm() exact", ne, function() pvm(theta_e, 0.3, kappa))
  time_and_record("exact", case, "pvm() exact, log.p", ne, function() pvm(theta_e, 0.3, kappa, log.p = TRUE))
  time_and_record("exact", case, "qvm() exact", ne, function() qvm(p_e, 0.3, kappa))
  time_and_record("exact", case, "plavm() exact", ne, function() plavm(theta_e, 0.3, kappa))
  time_and_record("exact", case, "qlavm() exact", ne, function() qlavm(p_e, 0.3, kappa))
}
# A fresh kappa per build (the builder alone, as a table missing from the cache costs).
nb_tab <- if (quick) 20L else 200L
build <- fun(".grid_build")
for (kappa in c(2, 100, 1e4)) {
  ks <- kappa * (1 + runif(nb_tab) * 1e-6)
  i <- 0L
  time_and_record("table", sprintf("kappa=%g", kappa), "build, fresh kappa", 1, function() {
    i <<- i %% nb_tab + 1L
    build(ks[i])
  })
}
if (standalone) {
  d <- write_results("speed_exact.tsv")
  for (cs in c("kappa=2", "kappa=100")) {
    x <- d[d$group == "exact" & d$case == cs, ]
    base <- x$ns[x$impl == ".Call dvm"]
    for (impl in setdiff(x$impl, ".Call dvm")) {
      message(sprintf("%s %-20s %7.1f ns  %.2fx .Call dvm", cs, impl, x$ns[x$impl == impl],
                      x$ns[x$impl == impl] / base))
    }
  }
  x <- d[d$group == "table", ]
  for (i in seq_len(nrow(x))) message(sprintf("table %s: %.3f ms", x$case[i], x$ns[i] / 1e6))
}
