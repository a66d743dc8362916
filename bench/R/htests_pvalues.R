# Accuracy of the tests' p-values, ours beside circular's: rayleigh.test (both forms) against
# the exact laws (mpmath references of tests/testthat/ref/rayleigh_law.tsv), and kuiper_test /
# watson_test against an independent simulation of the null (tests/testthat/ref/kw_null_check.tsv,
# 1e6 samples per n). circular's kuiper.test and watson.test report only the band of tabulated
# critical values a statistic falls in, not a p-value, so they have no column there.
# Writes bench/out/htests_rayleigh.tsv and bench/out/htests_kw.tsv.
source(file.path("bench", "R", "common.R"))
suppressPackageStartupMessages(library(circular))
ref_dir <- file.path("tests", "testthat", "ref")

ref <- utils::read.delim(file.path(ref_dir, "rayleigh_law.tsv"), comment.char = "#",
                         colClasses = c("character", rep("numeric", 5)))
names(ref) <- c("form", "n", "stat", "eps", "value", "log_value")
ref <- ref[ref$form %in% c("R", "C"), ]

# A sample of n angles with the given resultant length (form R) or cosine sum about 0 (form C):
# +-a (and one 0 when n is odd), so circular sees the same statistic as the reference.
sample_with <- function(n, s) {
  m <- n %/% 2
  odd <- n %% 2
  a <- acos(max(-1, min(1, (s - odd) / (2 * m))))
  c(rep(a, m), rep(-a, m), rep(0, odd))
}

rows <- lapply(seq_len(nrow(ref)), function(i) {
  r <- ref[i, ]
  form <- if (r$form == "R") 0L else 1L
  ours <- Ormathic:::.rayleigh_law(r$n, r$stat, r$eps, form)
  x <- sample_with(r$n, r$stat)
  theirs <- tryCatch({
    cx <- circular::circular(x)
    if (form == 0L) circular::rayleigh.test(cx)$p.value
    else circular::rayleigh.test(cx, mu = circular::circular(0))$p.value
  }, error = function(e) NA_real_)
  data.frame(form = r$form, n = r$n, rbar = r$stat / r$n, exact = r$value,
             ours = ours, circular = theirs)
})
ray <- do.call(rbind, rows)
ray$err_ours <- abs(ray$ours / ray$exact - 1)
ray$err_circular <- abs(ray$circular / ray$exact - 1)
utils::write.table(ray, file.path(bench_out, "htests_rayleigh.tsv"), sep = "\t",
                   quote = FALSE, row.names = FALSE)

chk <- utils::read.delim(file.path(ref_dir, "kw_null_check.tsv"))
kw <- do.call(rbind, lapply(split(chk, chk$n), function(d) {
  n <- d$n[1]
  pk <- vapply(d$V, function(v) Ormathic:::.kuiper_p(v, n), 0)
  pw <- vapply(d$U2, function(u) Ormathic:::.watson_p(u, n), 0)
  # The limiting laws of Stephens' modified statistics, as the package used before.
  lk <- vapply(d$V, function(v) Ormathic:::.kuiper_upper(v * (sqrt(n) + 0.155 + 0.24 / sqrt(n))), 0)
  lw <- vapply(d$U2, function(u) Ormathic:::.watson_upper((u - 0.1 / n + 0.1 / n^2) * (1 + 0.8 / n)), 0)
  tl <- d$tail >= 1e-3
  f <- function(p) c(max(abs(p - d$tail)), max(abs(p[tl & d$tail <= 0.01] / d$tail[tl & d$tail <= 0.01] - 1)))
  data.frame(n = n, reps = d$reps[1],
             kuiper_abs = f(pk)[1], kuiper_rel = f(pk)[2], kuiper_lim_abs = f(lk)[1], kuiper_lim_rel = f(lk)[2],
             watson_abs = f(pw)[1], watson_rel = f(pw)[2], watson_lim_abs = f(lw)[1], watson_lim_rel = f(lw)[2])
}))
utils::write.table(kw, file.path(bench_out, "htests_kw.tsv"), sep = "\t", quote = FALSE,
                   row.names = FALSE)
cat("htests p-values: wrote htests_rayleigh.tsv, htests_kw.tsv\n")
