# Accuracy and build time of the von Mises distribution-function tables, against the mpmath
# reference bench/ref_vm_cdf.tsv (made by bench/ref_vm_cdf.py).
#
# Usage: Rscript bench/grid_accuracy.R [LIBDIR] [REPS]
#   LIBDIR  library holding the installed package (default: the usual library path)
#   REPS    table builds timed per kappa (default 50)
#
# For each table choice ("default", "fine") and each kappa of the reference it prints:
#   nodes       length of the table
#   abs         max |pvm - F| over both tails (lower.tail TRUE and FALSE)
#   rel         max |pvm / F - 1| where F >= 1e-100, both tails
#   rt_lo/rt_up max |qvm(pvm(theta)) - theta| where the probability is in [1e-300, 1/2],
#               lower tail and upper tail (through lower.tail = FALSE); together they cover
#               the circle
#   rt_all      the same over probabilities in [1e-300, 1 - 1e-10] of either tail: near 1 the
#               probability itself is rounded to 1.1e-16 absolute, so this figure is bounded
#               below by about 1.1e-16 / ((1 - p) F'(theta) / F(theta))
#   The points theta = +-3.141592653589793 are left out of the tail figures: with wrap = TRUE
#   the circle is cut there, and the reference (measured from the true -pi) is not.
#   build_ms    CPU time of one table build (cache cleared each time), mean over REPS
# and for the lavm law, per kappa over mu in the reference, the same figures for plavm and
# qlavm where the probability is in [1e-15, 1 - 1e-15] (round trips: [1e-15, 1/2] per tail, and
# [1e-15, 1 - 1e-15] for rt_all).
args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1L && nzchar(args[[1L]])) .libPaths(c(normalizePath(args[[1L]]), .libPaths()))
reps <- if (length(args) >= 2L) as.integer(args[[2L]]) else 50L
suppressPackageStartupMessages(library(Ormathic))

here <- function() {
  f <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(f)) dirname(normalizePath(f)) else "bench"
}
ref <- utils::read.delim(file.path(here(), "ref_vm_cdf.tsv"), colClasses = "character")
for (col in c("kappa", "mu", "theta", "log_lower", "log_upper")) ref[[col]] <- as.numeric(ref[[col]])

# Relative error of p against exp(lref), where exp(lref) >= floor.
rel_err <- function(p, lref, floor) {
  use <- lref >= log(floor)
  if (!any(use)) return(NA_real_)
  max(abs(expm1(log(p[use]) - lref[use])))
}

round_trip <- function(theta, p, q, lo, hi) {
  use <- p >= lo & p <= hi
  if (!any(use)) return(NA_real_)
  max(abs(q[use] - theta[use]))
}

build_ms <- function(kappa, reps) {
  t0 <- proc.time()
  for (i in seq_len(reps)) {
    vm_grid_clear()
    vm_grid(kappa)
  }
  t <- proc.time() - t0
  1000 * (t[["user.self"]] + t[["sys.self"]]) / reps
}

fmt <- function(x) formatC(x, format = "e", digits = 1)

vm <- ref[ref$law == "vm", ]
lavm <- ref[ref$law == "lavm", ]
set.seed(1)
extra <- sort(c(stats::runif(2000, -pi, pi), seq(-3.14159, 3.14159, length.out = 1001)))

for (which in c("default", "fine")) {
  options(Ormathic.grid = which)
  vm_grid_clear()
  cat(sprintf("\nvon Mises, %s table\n", which))
  cat(sprintf("%8s %7s %8s %8s %8s %8s %8s %8s %8s\n", "kappa", "nodes", "abs", "rel", "rt_lo",
              "rt_up", "rt_all", "build_ms", "elapsed"))
  for (k in unique(vm$kappa)) {
    r <- vm[vm$kappa == k & vm$theta < 3.141592653589793, ]
    lo <- pvm(r$theta, 0, k)
    up <- pvm(r$theta, 0, k, lower.tail = FALSE)
    abs_err <- max(abs(lo - exp(r$log_lower)), abs(up - exp(r$log_upper)))
    rel <- max(rel_err(lo, r$log_lower, 1e-100), rel_err(up, r$log_upper, 1e-100), na.rm = TRUE)
    th <- c(r$theta, extra)
    plo <- pvm(th, 0, k)
    pup <- pvm(th, 0, k, lower.tail = FALSE)
    qlo <- qvm(plo, 0, k)
    qup <- qvm(pup, 0, k, lower.tail = FALSE)
    rt_lo <- round_trip(th, plo, qlo, 1e-300, 0.5)
    rt_up <- round_trip(th, pup, qup, 1e-300, 0.5)
    rt_all <- max(round_trip(th, plo, qlo, 1e-300, 1 - 1e-10),
                  round_trip(th, pup, qup, 1e-300, 1 - 1e-10))
    nodes <- length(vm_grid(k)$angle)
    t_el <- system.time(for (i in seq_len(reps)) { vm_grid_clear(); vm_grid(k) })[["elapsed"]]
    ms <- build_ms(k, reps)
    cat(sprintf("%8g %7d %8s %8s %8s %8s %8s %8.2f %8.2f\n", k, nodes, fmt(abs_err), fmt(rel),
                fmt(rt_lo), fmt(rt_up), fmt(rt_all), ms, 1000 * t_el / reps))
  }
  cat(sprintf("\nlavm, %s table, mu in {%s}, p in [1e-15, 1 - 1e-15]\n", which,
              paste(unique(lavm$mu), collapse = ", ")))
  cat(sprintf("%8s %8s %8s %8s %8s %8s\n", "kappa", "abs", "rel", "rt_lo", "rt_up", "rt_all"))
  for (k in unique(lavm$kappa)) {
    worst <- c(abs = 0, rel = 0, rt_lo = 0, rt_up = 0, rt_all = 0)
    for (mu in unique(lavm$mu)) {
      r <- lavm[lavm$kappa == k & lavm$mu == mu, ]
      ok <- r$log_lower >= log(1e-15) & r$log_upper >= log(1e-15)
      r <- r[ok, ]
      lo <- plavm(r$theta, mu, k)
      up <- plavm(r$theta, mu, k, lower.tail = FALSE)
      worst["abs"] <- max(worst["abs"], abs(lo - exp(r$log_lower)), abs(up - exp(r$log_upper)))
      worst["rel"] <- max(worst["rel"], rel_err(lo, r$log_lower, 1e-15),
                          rel_err(up, r$log_upper, 1e-15))
      th <- c(r$theta, extra)
      plo <- plavm(th, mu, k)
      pup <- plavm(th, mu, k, lower.tail = FALSE)
      qlo <- qlavm(plo, mu, k)
      qup <- qlavm(pup, mu, k, lower.tail = FALSE)
      worst["rt_lo"] <- max(worst["rt_lo"], round_trip(th, plo, qlo, 1e-15, 0.5))
      worst["rt_up"] <- max(worst["rt_up"], round_trip(th, pup, qup, 1e-15, 0.5))
      worst["rt_all"] <- max(worst["rt_all"], round_trip(th, plo, qlo, 1e-15, 1 - 1e-15),
                             round_trip(th, pup, qup, 1e-15, 1 - 1e-15))
    }
    cat(sprintf("%8g %8s %8s %8s %8s %8s\n", k, fmt(worst[["abs"]]), fmt(worst[["rel"]]),
                fmt(worst[["rt_lo"]]), fmt(worst[["rt_up"]]), fmt(worst[["rt_all"]])))
  }
}
options(Ormathic.grid = NULL)
