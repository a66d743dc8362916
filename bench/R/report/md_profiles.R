# RESULTS.md: profiles and the table search alone.

# One profile as a titled code block, where its file exists and is not empty.
profile_block <- function(file, title) {
  p <- file.path(bench_out, file)
  if (file.exists(p) && length(readLines(p))) {
    w("**", title, "**")
    w("")
    w("```")
    md <<- c(md, readLines(p))
    w("```")
    w("")
  }
}
w("## Profiles")
w("")
w("perf samples (cpu-clock) of the routine in a loop, self time per symbol above 1.5 %:")
w("")
for (case in c("dvm", "pvm", "qvm", "bessel_B", "bessel_C")) {
  profile_block(paste0("profile-", case, ".txt"), case)
}
w("R's sampling profiler on the user-level functions (n = 1e6, κ = 2), share of time per function:")
w("")
for (case in c("dvm", "pvm", "qvm")) {
  profile_block(paste0("rprof-", case, ".txt"), paste0(case, "()"))
}
gcpp <- rd_gbench("grid_cpp.csv")
if (!is.null(gcpp)) {
  w("The table search alone (C++, a 10,659-node table like the package's at κ = 2, 1e5 random angles; ",
    sub("results that differ", "results that differ between the two", grep("differ", readLines(file.path(bench_out, "grid_cpp.txt")), value = TRUE)[1]), "):")
  w("")
  table_md(data.frame(search = sub("grid_interp/", "", gcpp$name), `ns per lookup` = fmt_ns(gcpp$ns / 1e5), check.names = FALSE))
}
