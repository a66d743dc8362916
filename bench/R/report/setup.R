# Readers of bench/out, formatting helpers and the target table that the sections fill.
source(file.path("bench", "R", "common.R"))

rd_tsv <- function(f) {
  p <- file.path(bench_out, f)
  if (file.exists(p)) utils::read.delim(p, stringsAsFactors = FALSE) else NULL
}
rd_gbench <- function(f) {
  p <- file.path(bench_out, f)
  if (!file.exists(p)) return(NULL)
  l <- readLines(p)
  start <- grep("^name,", l)
  if (!length(start)) return(NULL)
  d <- utils::read.csv(text = l[start:length(l)], stringsAsFactors = FALSE)
  d <- d[grepl("_median$", d$name), ]
  d$name <- sub("_median$", "", d$name)
  d$ns <- d$cpu_time * c(ns = 1, us = 1e3, ms = 1e6)[d$time_unit]
  d
}
speed <- rd_tsv("speed.tsv")
acc <- rd_tsv("accuracy.tsv")
bcpp <- rd_gbench("bessel_cpp.csv")
ecpp <- rd_gbench("engine_cpp.csv")

md <- character(0)
w <- function(...) md <<- c(md, paste0(...))
fmt_ns <- function(x) ifelse(is.na(x), "–", ifelse(x >= 1e6, sprintf("%.3g ms", x / 1e6),
                              ifelse(x >= 1e3, sprintf("%.3g µs", x / 1e3), sprintf("%.3g ns", x))))
fmt_call <- function(x) ifelse(!is.na(x) & x >= 1e9, sprintf("%.3g s", x / 1e9), fmt_ns(x))
fmt_x <- function(x) ifelse(is.na(x), "–", ifelse(x >= 100, sprintf("%.0f×", x), sprintf("%.2f×", x)))
fmt_e <- function(x) ifelse(is.na(x), "–", ifelse(is.infinite(x), "NaN/Inf", sprintf("%.2g", x)))
table_md <- function(df) {
  w("| ", paste(names(df), collapse = " | "), " |")
  w("|", paste(rep("---", ncol(df)), collapse = "|"), "|")
  for (i in seq_len(nrow(df))) w("| ", paste(vapply(df[i, ], as.character, ""), collapse = " | "), " |")
  w("")
}
sp <- function(group, case, impl) {
  if (is.null(speed)) return(NA_real_)
  v <- speed$ns[speed$group == group & speed$case == case & speed$impl == impl]
  if (length(v)) v[1] else NA_real_
}
targets <- list()
target <- function(what, goal, measured, met) {
  status <- if (is.na(met)) "pending" else if (met) "met" else "**missed**"
  targets[[length(targets) + 1L]] <<- data.frame(Target = what, Goal = goal, Measured = measured,
                                                 Status = status, stringsAsFactors = FALSE)
}

mi <- machine_info()
load_start <- if (file.exists(file.path(bench_out, "load_start"))) readLines(file.path(bench_out, "load_start")) else "?"

