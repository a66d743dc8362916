# One pvm() call on n angles in a process of its own, for speed_vec.R: prints the call's working
# memory in MiB (the peak resident size during the call above the resident size before it; the
# peak is reset through /proc/self/clear_refs, Linux) and its elapsed seconds.
# Usage: Rscript bench/R/memory_child.R LIB N one|distinct
args <- commandArgs(TRUE)
suppressPackageStartupMessages(library(Ormathic, lib.loc = args[1]))
n <- as.numeric(args[2])
distinct <- args[3] == "distinct"
status <- function(key) {
  s <- readLines("/proc/self/status")
  as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", s[startsWith(s, key)])) * 1024
}
set.seed(20261217)
x <- runif(n, -pi, pi)
kappa <- if (distinct) exp(runif(n, log(0.5), log(200))) else 37.3
# the one kappa's table is built before (a cached table is not working memory of the call)
invisible(pvm(x[1:100], 0, if (distinct) kappa[1:100] else kappa))
invisible(gc())
rss0 <- status("VmRSS:")
writeLines("5", "/proc/self/clear_refs")
t <- system.time(res <- pvm(x, 0, kappa))[["elapsed"]]
cat(sprintf("%.1f %.2f\n", (status("VmHWM:") - rss0) / 2^20, t))
