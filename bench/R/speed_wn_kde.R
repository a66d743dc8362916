# Speed of the wrapped normal generator beside circular's and beside R's normal generator
# (rnorm: inversion, two uniforms and a qnorm per value; ours draws its normal values by a
# ziggurat on R's uniform stream, so rnorm is a reference, not a floor), and of circ_density
# on a million angles. Sourced by
# speed.R (rows join bench/out/speed.tsv, group "wn_kde"); run alone (Rscript
# bench/R/speed_wn_kde.R from the repository root) it writes bench/out/speed_wn_kde.tsv.
#
# Goals: rwrappednormal at least 2x as fast as circular::rwrappednormal; circ_density of 1e6
# angles (Taylor's bandwidth, 512 grid points) in at most 0.5 s per call.
standalone <- !exists("record", mode = "function")
if (standalone) {
  source(file.path("bench", "R", "common.R"))
  suppressPackageStartupMessages(library(circular, warn.conflicts = FALSE))
  set.seed(20261217)
}
message("wrapped normal, circ_density")
nr <- if (quick) 1e5 else 1e6
mu_c <- circular::circular(1)
time_and_record("wn_kde", "rwrappednormal rho=0.7", "ours rwrappednormal()", nr,
                function() Ormathic::rwrappednormal(nr, 1, rho = 0.7))
time_and_record("wn_kde", "rwrappednormal rho=0.7", "circular::rwrappednormal", nr,
                function() suppressWarnings(circular::rwrappednormal(nr, mu_c, rho = 0.7)))
time_and_record("wn_kde", "rwrappednormal rho=0.7", "R's rnorm", nr,
                function() stats::rnorm(nr, 1, 0.8446))
nk <- if (quick) 1e5 else 1e6
xk <- c(rvm(nk / 2, 0, 4), rvm(nk / 2, 2.5, 8))
time_and_record("wn_kde", sprintf("circ_density n=%g", nk), "ours, Taylor bw", nk,
                function() circ_density(xk), note = "per call: ns x n")
time_and_record("wn_kde", sprintf("circ_density n=%g", nk), "ours, bw = 50", nk,
                function() circ_density(xk, bw = 50), note = "per call: ns x n")
# circular evaluates every kernel at every grid point: a thousand angles, per angle.
x3 <- xk[seq_len(1000)]
xc3 <- circular::circular(x3)
time_and_record("wn_kde", "circ_density n=1000", "ours, bw = 50", 1000,
                function() circ_density(x3, bw = 50))
time_and_record("wn_kde", "circ_density n=1000", "circular::density.circular, bw = 50", 1000,
                function() circular::density.circular(xc3, bw = 50))
if (standalone) write_results("speed_wn_kde.tsv")
