# Where the user-level functions spend their time (R's sampling profiler), for the R-level misses.
# Writes bench/out/rprof-<name>.txt.
source(file.path("bench", "R", "common.R"))
set.seed(3)
n <- 1e6
x <- runif(n, -pi, pi)
cases <- list(dvm = function() fun("dvm")(x, 0.3, 2), pvm = function() fun("pvm")(x, 0.3, 2),
              qvm = function() fun("qvm")(runif(n), 0.3, 2))
for (name in names(cases)) {
  if (!has_fun(name)) next
  f <- cases[[name]]
  f()
  prof <- file.path(bench_out, paste0("rprof-", name, ".out"))
  Rprof(prof, interval = 0.002)
  t0 <- cpu_now()
  while (cpu_now() - t0 < if (quick) 0.5 else 2) f()
  Rprof(NULL)
  s <- summaryRprof(prof)$by.total
  s <- s[s$total.pct >= 2 & !grepl("^\"(f|FUN|lapply|Reduce|doTryCatch|tryCatch.*|compile.*|cmp.*|genCode|lazyLoadDBfetch)\"$", rownames(s)), ]
  out <- sprintf("%-22s %6.1f%% total %6.1f%% self", gsub("\"", "", rownames(s)), s$total.pct, s$self.pct)
  writeLines(out, file.path(bench_out, paste0("rprof-", name, ".txt")))
  unlink(prof)
}
