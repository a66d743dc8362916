# Speed with a vector of many distinct kappa (the distribution functions without per-kappa
# tables), beside one kappa, in one process. Sourced by speed.R (rows join bench/out/speed.tsv);
# run alone (Rscript bench/R/speed_vec.R from the repository root) it writes
# bench/out/speed_vec.tsv and prints the ratios.
#
# Goals: 1e4 elements with 1e4 distinct kappa within 3x of 1e4 elements with one kappa, for pvm,
# qvm and rvm; rvm(4000, 0, kappa) over 4000 distinct kappa (as for posterior draws) <= 50 ms
# per call. One kappa is timed two ways: a fresh value per call (its table is built in the
# call, as on a first call) and the same value throughout (its table cached: the routines
# alone). The goal is judged against the fresh value; the cached figure is reported beside it.
# Timing: the kappa values are drawn before the clock starts, every call gets its own (no table
# cached by an earlier call serves a fresh one), and the other inputs are the same vectors in
# every call. A sample is the mean CPU time of a block of calls (the CPU clock ticks in
# milliseconds); the figure is the minimum over up to 5 blocks within a time budget. Each call
# allocates its result; the allocator hands it the memory the previous call freed (warm
# memory).
standalone <- !exists("record", mode = "function")
if (standalone) {
  source(file.path("bench", "R", "common.R"))
  set.seed(20261217)
}
message("vector kappa")
nv <- if (quick) 1000L else 10000L
nr <- if (quick) 400L else 4000L
kappa_draw <- function(n) exp(runif(n, log(0.5), log(200)))
# Blocks of `per` calls, each call with its own argument made by make_arg(). The CPU clock
# ticks in milliseconds: a block lasts at least `block` seconds (per is raised from a trial
# call), so that a tick is at most 2 % of it.
vec_time <- function(group, case, impl, n, f, make_arg, per = 5L, blocks = 5L,
                     budget = if (quick) 5 else 30, block = 0.05) {
  a <- make_arg()
  t0 <- cpu_now()
  f(a)
  f(a)
  one <- (cpu_now() - t0) / 2
  per <- max(per, as.integer(ceiling(block / max(one, 1e-4))))
  best <- Inf
  spent <- 0
  done <- 0L
  for (b in seq_len(blocks)) {
    args <- lapply(seq_len(per), function(i) make_arg())
    t0 <- cpu_now()
    for (a in args) f(a)
    t <- cpu_now() - t0
    best <- min(best, t / per)
    spent <- spent + t
    done <- done + 1L
    if (spent > budget) break
  }
  record(group, case, impl, n, best / n, note = sprintf("min of %d block%s of %d calls", done,
                                                        if (done > 1L) "s" else "", per))
}
qv <- runif(nv, -pi, pi)
pv <- runif(nv)
for (g in c("pvm", "qvm", "rvm")) {
  if (!has_fun(g)) next
  f <- fun(g)
  call_with <- switch(g, pvm = function(k) f(qv, 0.3, k), qvm = function(k) f(pv, 0.3, k),
                      rvm = function(k) f(nv, 0.3, k))
  case <- sprintf("%s, %d elements", g, nv)
  vec_time("vec", case, "one kappa", nv, call_with, function() runif(1, 0.5, 200))
  k1 <- runif(1, 0.5, 200)
  call_with(k1)
  vec_time("vec", case, "one kappa, table cached", nv, call_with, function() k1)
  vec_time("vec", case, "distinct kappa", nv, call_with, function() kappa_draw(nv))
}
if (has_fun("rvm")) {
  vec_time("vec", sprintf("rvm(%d, 0, kappa)", nr), "distinct kappa", nr,
           function(k) fun("rvm")(nr, 0, k), function() kappa_draw(nr))
}
# Working memory of pvm(x, 0, kappa) on nm angles with one kappa and with distinct kappa, each
# call in a child process (bench/R/memory_child.R) so that nothing else this run allocated is
# counted. Written to memory.tsv.
nm <- if (quick) 1e6 else 1e7
mem <- do.call(rbind, lapply(c("one", "distinct"), function(how) {
  out <- system2(file.path(R.home("bin"), "Rscript"),
                 c(file.path("bench", "R", "memory_child.R"), dirname(find.package("Ormathic")),
                   format(nm, scientific = FALSE), how), stdout = TRUE)
  v <- as.numeric(strsplit(trimws(out[length(out)]), " ")[[1]])
  message(sprintf("  memory   pvm(x, 0, kappa), n = %g, %s kappa: %.1f MiB, %.2f s", nm, how, v[1], v[2]))
  data.frame(case = sprintf("pvm(x, 0, kappa), n = %g", nm), impl = paste(how, "kappa"), n = nm,
             mib = v[1], seconds = v[2])
}))
utils::write.table(mem, file.path(bench_out, "memory.tsv"), sep = "\t", quote = FALSE, row.names = FALSE)
if (standalone) {
  d <- write_results("speed_vec.tsv")
  for (cs in unique(d$case)) {
    x <- d[d$case == cs, ]
    many <- x$ns[x$impl == "distinct kappa"]
    one <- x$ns[x$impl == "one kappa"]
    cached <- x$ns[x$impl == "one kappa, table cached"]
    if (length(one)) {
      message(sprintf("%s: distinct / one kappa %.1fx (fresh), %.1fx (table cached)", cs,
                      many / one, many / cached))
    } else {
      message(sprintf("%s: %.1f ms per call", cs, many * x$n[1] / 1e6))
    }
  }
}
