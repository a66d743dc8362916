# Shared by the benchmark scripts: the CPU-time timer, the result table, and the fallbacks used
# while a user-level function of the package has not landed yet.

suppressPackageStartupMessages({
  library(Ormathic)
})

bench_out <- Sys.getenv("BENCH_OUT", file.path("bench", "out"))
dir.create(bench_out, showWarnings = FALSE, recursive = TRUE)
quick <- nzchar(Sys.getenv("BENCH_QUICK"))

# CPU time of this process (user + system), in seconds. The machine is shared, so wall-clock
# time would charge us for other people's work; CPU time does not.
cpu_now <- function() {
  t <- proc.time()
  t[["user.self"]] + t[["sys.self"]]
}

# Minimum CPU seconds per element of f(), which handles n elements per call. Calls are grouped
# into blocks of at least `block` seconds (one call per block when a call is slower than that);
# the minimum is over `blocks` blocks, after one warm-up call: on a shared machine other work
# only ever adds time. Inputs are made before timing; each call allocates its own result, and
# the allocator hands the next call the memory the previous one freed, so the figures are those
# of warm memory (a first call on fresh pages pays their page faults on top).
per_element <- function(f, n, block = if (quick) 0.02 else 0.06, blocks = if (quick) 3L else 7L) {
  f()
  # The CPU clock ticks in milliseconds: double the repetitions until a block is long enough.
  reps <- 1L
  repeat {
    t0 <- cpu_now()
    for (r in seq_len(reps)) f()
    if (cpu_now() - t0 >= block || reps >= 2^24) break
    reps <- reps * 2L
  }
  times <- vapply(seq_len(blocks), function(b) {
    t0 <- cpu_now()
    for (r in seq_len(reps)) f()
    (cpu_now() - t0) / reps
  }, numeric(1))
  min(times) / n
}

results <- new.env()
results$rows <- list()

# Records one timing: `group` (dvm, pvm, ...), `case` (the parameter setting), `impl` (who),
# `n` (elements per call) and the seconds per element.
record <- function(group, case, impl, n, sec, note = "") {
  results$rows[[length(results$rows) + 1L]] <- data.frame(
    group = group, case = case, impl = impl, n = n, ns = sec * 1e9, note = note,
    stringsAsFactors = FALSE)
  message(sprintf("  %-8s %-28s %-22s n=%-8d %12.1f ns/elem", group, case, impl, as.integer(n),
                  sec * 1e9))
}

time_and_record <- function(group, case, impl, n, f, note = "") {
  record(group, case, impl, n, per_element(f, n), note)
}

write_results <- function(file) {
  df <- do.call(rbind, results$rows)
  utils::write.table(df, file.path(bench_out, file), sep = "\t", quote = FALSE, row.names = FALSE)
  invisible(df)
}

ns_ormathic <- asNamespace("Ormathic")
has_fun <- function(name) exists(name, envir = ns_ormathic, inherits = FALSE)
fun <- function(name) get(name, envir = ns_ormathic, inherits = FALSE)

# The table of the centred von Mises law that the .Call routines read: the package's own
# (vm_grid(), cached per kappa) when it has one, else m angles over [-pi, pi] and the logits of
# the distribution function there by its Fourier series. Used to time the routines on their own.
table_for <- function(kappa) {
  if (has_fun("vm_grid")) {
    g <- fun("vm_grid")(kappa)
    return(list(angles = g$angle, logits = g$logit, source = "package table"))
  }
  g <- bench_vm_grid(kappa)
  g$source <- "bench table"
  g
}

bench_vm_grid <- function(kappa, m = 1001L) {
  a <- seq(-pi, pi, length.out = m)
  j <- seq_len(200L)
  ratio <- besselI(kappa, j, expon.scaled = TRUE) / besselI(kappa, 0, expon.scaled = TRUE)
  f <- (a + pi) / (2 * pi) + colSums(ratio / j * sin(outer(j, a))) / pi
  f <- cummax(pmin(pmax(f, 1e-300), 1 - 1e-16))
  list(angles = a, logits = stats::qlogis(f))
}

machine_info <- function() {
  cpu <- tryCatch({
    l <- readLines("/proc/cpuinfo")
    sub(".*: ", "", l[grep("^model name", l)][1])
  }, error = function(e) NA_character_)
  c(cpu = cpu, cores = parallel::detectCores(), r = R.version.string,
    kernel = paste(Sys.info()[["sysname"]], Sys.info()[["release"]]),
    load = paste(tryCatch(readLines("/proc/loadavg"), error = function(e) "?")),
    date = format(Sys.time(), "%Y-%m-%d %H:%M UTC", tz = "UTC"))
}
