# Turns the outputs of bench/run.sh (bench/out) into bench/RESULTS.md and the PNGs in bench/.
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

## ---------------------------------------------------------------------------------------------
## Speed: von Mises
dvm_rows <- NULL
if (!is.null(speed)) {
  d <- speed[speed$group == "dvm", ]
  dvm_rows <- do.call(rbind, lapply(unique(d$case), function(cs) {
    e <- d[d$case == cs, ]
    fl <- e$ns[grepl("^floor", e$impl)]
    ci <- sp("dvm", cs, "circular::dvonmises")
    data.frame(Case = cs, Implementation = e$impl, `ns per element` = fmt_ns(e$ns),
               `vs floor` = fmt_x(e$ns / fl), `vs circular` = fmt_x(e$ns / ci), check.names = FALSE)
  }))
  cs <- "kappa=2 (repeated)"
  fl <- sp("dvm", cs, "floor (sin + exp)")
  for (impl in c("ours .Call", "ours dvm()")) {
    v <- sp("dvm", cs, impl)
    target(sprintf("dvm, %s, κ repeated", impl), "≤ 1.3× floor",
           if (is.na(v)) "not available yet" else sprintf("%s vs floor %s: %s", fmt_ns(v), fmt_ns(fl), fmt_x(v / fl)),
           if (is.na(v)) NA else v / fl <= 1.3)
    ci <- sp("dvm", cs, "circular::dvonmises")
    target(sprintf("dvm, %s, κ repeated", impl), "≤ circular::dvonmises",
           if (is.na(v)) "not available yet" else sprintf("%s vs %s", fmt_ns(v), fmt_ns(ci)),
           if (is.na(v)) NA else v <= ci)
  }
}
pqr_rows <- NULL
if (!is.null(speed)) {
  d <- speed[speed$group %in% c("pvm", "qvm", "rvm"), ]
  goal <- c(pvm = 1000, qvm = 5000, rvm = 2)
  pqr_rows <- do.call(rbind, lapply(split(d, paste(d$group, d$case)), function(e) {
    g <- e$group[1]
    peer <- e$ns[grepl("^circular", e$impl)]
    fl <- e$ns[grepl("^floor", e$impl)]
    data.frame(Routine = g, Case = e$case, Implementation = e$impl, n = e$n,
               `ns per element` = fmt_ns(e$ns), `vs floor` = fmt_x(e$ns / fl),
               `circular ÷ this` = fmt_x(peer / e$ns), check.names = FALSE)
  }))
  for (g in names(goal)) for (cs in unique(d$case[d$group == g])) {
    peer <- sp(g, cs, grep("^circular", unique(d$impl[d$group == g]), value = TRUE)[1])
    for (impl in c(sprintf("ours %s()", g), "ours .Call")) {
      v <- sp(g, cs, impl)
      target(sprintf("%s, %s, %s", g, impl, cs), sprintf("≥ %g× faster than circular", goal[[g]]),
             if (is.na(v)) "not available yet" else sprintf("%s vs %s: %s", fmt_ns(v), fmt_ns(peer), fmt_x(peer / v)),
             if (is.na(v)) NA else peer / v >= goal[[g]])
    }
  }
}

## Speed: Bessel
bes_r <- NULL
if (!is.null(speed)) {
  d <- speed[speed$group == "bessel", ]
  bes_r <- do.call(rbind, lapply(unique(d$case), function(cs) {
    o <- sp("bessel", cs, "ours bessel_i()")
    oc <- sp("bessel", cs, "ours .Call")
    b <- sp("bessel", cs, "base besselI")
    parts <- strsplit(cs, " ")[[1]]
    data.frame(x = sub("x=", "", parts[1]), nu = sub("nu=", "", parts[2]), Region = parts[3],
               Form = parts[4], `ours bessel_i()` = fmt_ns(o), `ours .Call` = fmt_ns(oc),
               `base besselI` = fmt_ns(b), `base ÷ ours` = fmt_x(b / o),
               ratio = b / o, nu_num = as.numeric(sub("nu=", "", parts[2])), ours_ns = o,
               check.names = FALSE)
  }))
  big <- bes_r[bes_r$nu_num >= 1e4, ]
  target("bessel_i vs base besselI at ν ≥ 1e4 (R level, each timed point)", "≥ 100× faster",
         if (nrow(big)) sprintf("%s to %s over %d points", fmt_x(min(big$ratio)), fmt_x(max(big$ratio)), nrow(big)) else "no point",
         if (nrow(big)) all(big$ratio >= 100) else NA)
  per_nu <- tapply(bes_r$ours_ns, bes_r$nu_num, stats::median)
  target("bessel_i cost flat in ν, R level (median per ν over its timed points)", "max/min ≤ 2",
         sprintf("%s (%s)", fmt_x(max(per_nu) / min(per_nu)),
                 paste(sprintf("ν=%g: %s", as.numeric(names(per_nu)), fmt_ns(per_nu)), collapse = ", ")),
         max(per_nu) / min(per_nu) <= 2)
}
bes_c <- NULL
if (!is.null(bcpp)) {
  parts <- do.call(rbind, strsplit(bcpp$name, "/"))
  bcpp$impl <- parts[, 1]
  bcpp$point <- paste(parts[, 2], parts[, 3], parts[, 4])
  bcpp$x <- as.numeric(sub("x=", "", parts[, 2]))
  bcpp$nu <- as.numeric(sub("nu=", "", parts[, 3]))
  bcpp$region <- parts[, 4]
  pts <- unique(bcpp[, c("point", "x", "nu", "region")])
  get <- function(impl, p) { v <- bcpp$ns[bcpp$impl == impl & bcpp$point == p]; if (length(v)) v else NA }
  bes_c <- data.frame(x = signif(pts$x, 6), nu = pts$nu, Region = pts$region,
                      ours = vapply(pts$point, get, 0, impl = "ours"),
                      gsl = vapply(pts$point, get, 0, impl = "gsl"),
                      floor = vapply(pts$point, get, 0, impl = "floor"))
  ac <- bes_c[bes_c$Region %in% c("A", "C"), ]
  r <- ac$ours / ac$gsl
  target("bessel_i vs GSL gsl_sf_bessel_Inu_scaled, regions A and C (C++, each point)", "≤ 2× GSL",
         sprintf("ours/GSL from %s to %s over %d points", fmt_x(min(r)), fmt_x(max(r)), length(r)),
         all(r <= 2))
  bb <- bes_c[bes_c$Region == "B", ]
  target("bessel_i region B cost (six extended-precision calls by design)", "report",
         sprintf("%s to %s per call; GSL %s to %s; floor %s to %s", fmt_ns(min(bb$ours)), fmt_ns(max(bb$ours)),
                 fmt_ns(min(bb$gsl)), fmt_ns(max(bb$gsl)), fmt_ns(min(bb$floor)), fmt_ns(max(bb$floor))), NA)
  targets[[length(targets)]]$Status <- "reported"
  per_nu <- tapply(bes_c$ours, bes_c$nu, stats::median)
  target("bessel_i cost flat in ν, C++ (median per ν over its timed points)", "max/min ≤ 2",
         sprintf("%s (%s)", fmt_x(max(per_nu) / min(per_nu)),
                 paste(sprintf("ν=%g: %s", as.numeric(names(per_nu)), fmt_ns(per_nu)), collapse = ", ")),
         max(per_nu) / min(per_nu) <= 2)
}

## ---------------------------------------------------------------------------------------------
## Accuracy
bes_acc <- NULL
peer_better <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set == "bessel", ]
  a$x <- as.numeric(a$key1)
  a$nu <- as.numeric(a$key2)
  a$region <- region_of <- ifelse(a$x / sqrt(a$nu + 1) < 3.1622776601683795, "A",
                                  ifelse(sqrt(a$x^2 + a$nu^2) > 287.35028436719944, "B", "C"))
  a$impl <- sub("scipy (ive|iv)", "scipy", a$impl)
  bes_acc <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = max)
  bes_acc_med <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = stats::median)
  bes_acc$median <- bes_acc_med$err
  bes_acc$n <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = length)$err
  ours <- a[a$impl == "ours", c("key1", "key2", "key3", "x", "nu", "region", "err")]
  for (peer in c("base besselI", "scipy")) {
    pe <- a[a$impl == peer, c("key1", "key2", "key3", "err")]
    m <- merge(ours, pe, by = c("key1", "key2", "key3"), suffixes = c("_ours", "_peer"))
    m <- m[m$err_peer < m$err_ours, ]
    if (nrow(m)) peer_better <- rbind(peer_better, data.frame(peer = peer, m))
  }
}
vm_acc <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set %in% c("pvm", "qvm"), ]
  if (nrow(a)) {
    a$abs <- ifelse(a$kind == "abs", a$err, a$err * abs(as.numeric(a$ref)))
    vm_acc <- do.call(rbind, lapply(split(a, list(a$set, a$key1, a$impl), drop = TRUE), function(e)
      data.frame(Routine = e$set[1], kappa = as.numeric(e$key1[1]), Implementation = e$impl[1],
                 points = nrow(e), max_abs = max(e$abs),
                 max_rel = if (e$set[1] == "pvm") max(e$err[e$kind == "rel"]) else NA)))
    vm_acc <- vm_acc[order(vm_acc$Routine, vm_acc$kappa, vm_acc$Implementation), ]
  }
}
if (!is.null(vm_acc)) {
  for (g in c("pvm", "qvm")) {
    e <- vm_acc[vm_acc$Routine == g & vm_acc$kappa <= 100, ]
    if (!nrow(e)) next
    pick <- function(pat) { v <- e$max_abs[grepl(pat, e$Implementation)]; if (length(v)) max(v) else NA }
    target(sprintf("%s accuracy, κ ≤ 100 (largest absolute error%s)", g, if (g == "qvm") ", radians" else ""),
           "report beside circular",
           sprintf("ours %s (fine table %s); circular %s", fmt_e(pick("^ours [pq]vm\\(\\)$")), fmt_e(pick("fine")), fmt_e(pick("^circular"))), NA)
    targets[[length(targets)]]$Status <- "reported"
  }
}
pc_acc <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set == "pc", ]
  if (nrow(a)) {
    a$what <- sub(" .*", "", a$key3)
    pc_acc <- stats::aggregate(err ~ key1 + what, data = a, FUN = max)
    pc_worst <- do.call(rbind, lapply(split(a, list(a$key1, a$what), drop = TRUE), function(e) e[which.max(e$err), ]))
  }
}

## ---------------------------------------------------------------------------------------------
## Plots
if (!is.null(acc)) {
  a <- acc[acc$set == "bessel" & acc$key3 == "scaled", ]
  a$x <- as.numeric(a$key1)
  a$nu <- as.numeric(a$key2)
  impls <- c("ours", "base besselI", "scipy ive")
  png(file.path("bench", "bessel_error.png"), width = 1500, height = 560, res = 110)
  op <- par(mfrow = c(1, 3), mar = c(4.2, 4.2, 3, 1), oma = c(0, 0, 0, 5))
  pal <- grDevices::hcl.colors(12, "viridis")
  brk <- seq(-17, -5, by = 1)
  colour <- function(e) {
    le <- pmin(pmax(log10(pmax(e, 1e-17)), -17), -5.0001)
    ifelse(is.finite(e), pal[findInterval(le, brk)], "red")
  }
  for (im in impls) {
    e <- a[a$impl == im, ]
    e <- e[e$x <= 2e4, ]
    plot(e$x, pmax(e$nu, 0.03), log = "xy", pch = 15, cex = 1.25, col = colour(e$err),
         xlab = "x", ylab = "ν (0 drawn at 0.03)", main = sprintf("%s: relative error of exp(-x) I_ν(x)", im))
    abline(h = 0.06, col = "grey80")
    curve(sqrt(287.35028436719944^2 - x^2), from = 1, to = 287.35, add = TRUE, lty = 2)
    curve((x / 3.1622776601683795)^2 - 1, from = 3.2, to = 1e4, add = TRUE, lty = 3)
  }
  par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0), new = TRUE)
  plot(0, 0, type = "n", bty = "n", xaxt = "n", yaxt = "n")
  legend("right", legend = c(sprintf("1e%d", seq(-17, -6)), "NaN/Inf"), fill = c(pal, "red"),
         title = "rel. err", bty = "n", cex = 0.8)
  par(op)
  dev.off()
}
if (!is.null(acc) && any(acc$set == "pvm")) {
  a <- acc[acc$set %in% c("pvm", "qvm"), ]
  a$abs <- ifelse(a$kind == "abs", a$err, a$err * abs(as.numeric(a$ref)))
  a$kappa <- as.numeric(a$key1)
  a$arg <- as.numeric(a$key2)
  a$impl <- sub("^ours [pq]vm\\(\\)", "ours", a$impl)
  a$impl <- sub("^circular::[pq]vonmises", "circular", a$impl)
  impls <- c("ours", "ours, fine table", "circular")
  cols <- c(ours = "black", `ours, fine table` = "darkorange", circular = "steelblue")
  kap <- sort(unique(a$kappa))
  png(file.path("bench", "vm_accuracy.png"), width = 1700, height = 700, res = 110)
  op <- par(mfrow = c(2, length(kap)), mar = c(4, 4, 2.5, 0.5), oma = c(0, 0, 0, 0))
  for (s in c("pvm", "qvm")) for (k in kap) {
    e <- a[a$set == s & a$kappa == k, ]
    x <- if (s == "pvm") e$arg else stats::qlogis(e$arg)
    plot(x, pmax(e$abs, 1e-19), log = "y", ylim = c(1e-19, 1e-2), col = cols[e$impl], pch = 19,
         cex = 0.8, xlab = if (s == "pvm") "θ" else "logit(p)",
         ylab = if (s == "pvm") "|F − F_ref|" else "|q − q_ref| (rad)",
         main = sprintf("%s, κ = %g", s, k))
    if (k == kap[1]) legend("topleft", legend = impls, col = cols, pch = 19, bty = "n", cex = 0.75)
  }
  par(op)
  dev.off()
}
if (!is.null(speed)) {
  d <- speed[speed$group %in% c("dvm", "pvm", "qvm", "rvm") & !grepl("varies", speed$case), ]
  d$label <- paste(d$group, d$case, d$impl, sep = " | ")
  png(file.path("bench", "speed_vm.png"), width = 1200, height = 40 + 22 * nrow(d), res = 110)
  op <- par(mar = c(4.2, 26, 1, 1))
  cols <- ifelse(grepl("^ours", d$impl), "steelblue", ifelse(grepl("^floor", d$impl), "grey60",
                 ifelse(grepl("proposed", d$impl), "lightblue", "darkorange")))
  barplot(rev(d$ns), names.arg = rev(d$label), horiz = TRUE, log = "x", las = 1, col = rev(cols),
          cex.names = 0.7, xlab = "ns per element (CPU time, log scale)")
  par(op)
  dev.off()
}

## ---------------------------------------------------------------------------------------------
## Why the misses are misses: written from the figures of this run.
analysis <- function(w) {
  w("## Where targets are missed, and why")
  w("")
  tt <- if (length(targets)) do.call(rbind, targets) else NULL
  missed <- if (is.null(tt)) character(0) else tt$Target[tt$Status == "**missed**"]
  if (!length(missed)) {
    w("No target is missed in this run.")
    w("")
  }
  fl <- sp("dvm", "kappa=2 (repeated)", "floor (sin + exp)")
  o <- sp("dvm", "kappa=2 (repeated)", "ours dvm()")
  oc <- sp("dvm", "kappa=2 (repeated)", "ours .Call")
  if (!is.na(o)) {
    w("- **dvm(): the R wrapper, not the routine.** The routine `Ormat_C_dvm` costs ", fmt_ns(oc), " per element against a floor of ", fmt_ns(fl),
      " (", fmt_x(oc / fl), ", target ≤ 1.3×), so reusing log I0e(κ) leaves it one sin and one exp plus a few multiplications. The user-level `dvm()` costs ", fmt_ns(o),
      " (", fmt_x(o / fl), " of the floor): after the `.Call` it makes one pass over the result and one over each argument (`anyNA`) and, for a scalar κ, recycles κ and μ to full length (two allocations); the NA/NaN bookkeeping and the check of κ run only when something is missing or κ is invalid. The Rprof profile below shows where the rest goes.")
  }
  pqr_miss <- character(0)
  for (g in c("pvm", "qvm", "rvm")) {
    for (cs in c("kappa=2", "kappa=100")) {
      peer <- sp(g, cs, sprintf("circular::%svonmises", substr(g, 1, 1)))
      oc <- sp(g, cs, "ours .Call")
      o <- sp(g, cs, sprintf("ours %s()", g))
      fl <- sp(g, cs, grep("^floor", unique(speed$impl[speed$group == g]), value = TRUE)[1])
      goal <- c(pvm = 1000, qvm = 5000, rvm = 2)[[g]]
      if (is.na(oc)) next
      if (peer / oc < goal || (!is.na(o) && peer / o < goal)) {
        pqr_miss <- c(pqr_miss, sprintf("%s at %s: %s() %s and .Call %s faster than circular (target %g×; routine %s, floor %s, wrapper +%s per element)",
                                        g, sub("kappa=", "κ = ", cs), g, fmt_x(peer / o), fmt_x(peer / oc), goal, fmt_ns(oc), fmt_ns(fl), fmt_ns(o - oc)))
      }
    }
  }
  if (length(pqr_miss)) {
    w("- **pvm, qvm, rvm: the table search, and again the R wrapper.** ", paste(pqr_miss, collapse = "; "), ". ",
      "Above its floor each routine spends its time in the binary search of the table (about 14 halvings over some 1e4 nodes), whose branches depend on the data and are mispredicted about half the time: perf puts most samples in the routine itself, not in libm (profiles below). ",
      "A branch-free search that finds the same bracket (bench/cpp/bench_grid_search.cpp: bit-identical results on 1e5 angles) is 2–3× faster than the current one on such a grid. ",
      "We keep the search as it is: it returns a node's paired value exactly when the argument hits the node and its results on grids with repeated or NaN nodes are part of the routines' contract, which a branch-free search would have to reproduce case by case. ",
      "The user-level functions add their own cost on top (checks, recycling, one pass for missing values; Rprof below). ",
      sprintf("circular's rvonmises is compiled C (Best and Fisher's rejection sampler) at %s per element, so a 2× margin needs both changes: our floor (one unif_rand and one log) is already %s of its cost.",
              paste(fmt_ns(c(sp("rvm", "kappa=2", "circular::rvonmises"), sp("rvm", "kappa=100", "circular::rvonmises"))), collapse = " and "),
              paste(sprintf("%.0f %%", 100 * c(sp("rvm", "kappa=2", "floor (unif_rand + log)") / sp("rvm", "kappa=2", "circular::rvonmises"),
                                              sp("rvm", "kappa=100", "floor (unif_rand + log)") / sp("rvm", "kappa=100", "circular::rvonmises"))), collapse = " and ")))
  }
  if (!is.null(bes_r)) {
    big <- bes_r[bes_r$nu_num >= 1e4 & bes_r$ratio < 100, ]
    if (nrow(big)) {
      b6 <- bes_r[bes_r$nu_num >= 1e6, ]
      bB <- if (!is.null(bes_c)) bes_c[bes_c$Region == "B", ] else NULL
      w("- **bessel_i against base besselI at ν = 1e4: ", paste(sprintf("%s at x = %s (%s)", fmt_x(big$ratio), signif(as.numeric(big$x), 6), big$Form), collapse = ", "), " (target 100×).** ",
        "Base R's besselI fills floor(ν) + 1 orders by recurrence, so at ν = 1e4 it costs ", paste(big$`base besselI`, collapse = " and "), " per element, a few ns per order",
        if (nrow(b6)) sprintf("; at ν = 1e6 it is %s slower than us", paste(fmt_x(b6$ratio), collapse = " and ")) else "", ". ",
        "Our cost there (region B, ", fmt_ns(min(big$ours_ns)), ") is flat in ν and close to its floor",
        if (!is.null(bB) && nrow(bB)) sprintf(" (C++: region B costs %s to %s of the six extended-precision libm calls — hypotl, asinhl or log1pl, logl ×2, log1pl, expl — that the method makes by design)", fmt_x(min(bB$ours / bB$floor)), fmt_x(max(bB$ours / bB$floor))) else "",
        "; the perf profile of region B below shows those calls and the x87 code of `bessel_i` itself. Reaching 100× at ν = 1e4 would mean giving up the extended precision of the Debye exponent, which is what keeps region B near 1e-16 (accuracy table) where base R and scipy lose digits.")
    }
  }
  if (!is.null(bes_c)) {
    ac <- bes_c[bes_c$Region %in% c("A", "C") & bes_c$ours / bes_c$gsl > 2, ]
    if (nrow(ac)) {
      w("- **bessel_i against GSL in regions A and C:** above 2× GSL at ", paste(sprintf("x = %g, ν = %g (%s, ours %s against a floor of %s, GSL %s)", ac$x, ac$nu, fmt_x(ac$ours / ac$gsl), fmt_ns(ac$ours), fmt_ns(ac$floor), fmt_ns(ac$gsl)), collapse = "; "),
        ". There the series is a handful of terms and our cost is the final logl and expl in extended precision (the floor); GSL's double-precision path is cheaper than those two x87 calls. Elsewhere in regions A and C we are within 2× of GSL.")
    }
  }
  w("")
  w("Other observations from this run:")
  w("")
  if (!is.null(ecpp)) {
    parts <- do.call(rbind, strsplit(ecpp$name, "/"))
    r_tan <- ecpp$ns[parts[, 1] == "ours" & parts[, 2] == "link=tan"] / ecpp$ns[parts[, 1] == "floor" & parts[, 2] == "link=tan"]
    w("- Engine command 3 with the tan link costs ", fmt_x(r_tan), " its floor: what depends on the observation alone (tan(y/2) and log1p(t²); log(g/h) and log(h·g) for the logit link; the normal quantile of g for the probit link) is computed once per call, and the link is chosen once per loop.")
  }
  if (!is.null(pc_acc)) {
    a <- acc[acc$set == "pc" & acc$key1 %in% c("vm0", "vminf"), ]
    a$what <- sub(" .*", "", a$key3)
    a$arg <- as.numeric(sub("^. ", "", a$key3))
    big_k <- a[a$what == "d" & a$arg >= 1e3, ]
    small_k <- a[a$what %in% c("d", "p") & a$arg <= 1e-2 & a$key1 == "vm0", ]
    if (nrow(big_k) && max(big_k$err) > 1e-10) {
      w("- The von Mises PC priors lose digits inside their exact branch, which the switch points fix at κ ∈ [1e-4, 1e5]: the densities reach a relative error of ", fmt_e(max(big_k$err)), " at κ = 1e4 (both dpc_vm0 and dpc_vminf), because A'(κ) = (1 − A²) − A/κ is about 1/(2κ²) there and is formed by cancellation in double (ε·2κ² ≈ 4e-8 at κ = 1e4, growing as κ² up to the switch at 1e5)",
        if (nrow(small_k)) sprintf("; and dpc_vm0/ppc_vm0 reach %s at κ = 1e-3, where KLD = (κA − κ) − log I0e(κ) ≈ κ²/4 is a difference of terms of size κ", fmt_e(max(small_k$err))) else "",
        ". The large-κ expansion in 1/κ already in the code is accurate to about κ^-6 (1e-18 at κ = 1e3) and the small-κ series, with two or three more terms, could take over up to κ ≈ 1e-2; moving the two switch points there would keep every value near 1e-15. That would change the priors' results bit for bit at those κ, whose branches and switch points are fixed and shared with the engine's hyperprior, so the switch points stay where they are.")
    }
  }
  if (!is.null(peer_better)) {
    a <- acc[acc$set == "bessel" & acc$impl == "ours", ]
    a$region <- ifelse(as.numeric(a$key1) / sqrt(as.numeric(a$key2) + 1) < 3.1622776601683795, "A",
                       ifelse(sqrt(as.numeric(a$key1)^2 + as.numeric(a$key2)^2) > 287.35028436719944, "B", "C"))
    worst <- do.call(rbind, lapply(split(a, a$region), function(e) e[which.max(e$err), ]))
    pc <- peer_better[peer_better$region == "C" & peer_better$err_ours > 1e-14, ]
    w("- Bessel accuracy: our largest relative error per region is ",
      paste(sprintf("%s %s (x = %s, ν = %s, %s)", worst$region, fmt_e(worst$err), signif(as.numeric(worst$key1), 6),
                    signif(as.numeric(worst$key2), 6), worst$key3), collapse = "; "), ". ",
      "Region C's errors grow towards its outer edge (x from about 100 up to the radius 287) at small ν, where the continued fractions, the upward recurrence of K and the Wronskian sum carry the method's own cancellation; ",
      nrow(pc), " (point, peer) pairs in region C have a peer more accurate than us while ours is above 1e-14 (appendix). ",
      "In region B the unscaled form at x < ν forms its exponent ν(σ − δ) as a difference of terms of size ν in extended precision, so its relative error is of order ν·2^-64 (about 1e-13 at ν = 1e6); that is the loss which result code 5 and its warning report once it passes 1e-10 (ν above about 1e8). The scaled form has no such difference.")
  }
  w("")
}

## ---------------------------------------------------------------------------------------------
## RESULTS.md
w("# Benchmarks: speed and accuracy beside the peers")
w("")
w("Generated by `make bench` (bench/run.sh → bench/R/report.R); every figure below comes from one run on one machine.")
w("")
w("## Machine and method")
w("")
w("- CPU: ", mi[["cpu"]], ", ", mi[["cores"]], " cores; ", mi[["kernel"]], "; ", mi[["r"]], ".")
w("- Run finished ", mi[["date"]], "; load average at the start ", load_start, ", at the end ", mi[["load"]], ".")
w("- The machine is shared with other work, so every time is **CPU time of the measuring process** (user + system), not wall-clock time: R timings are the median over 7 blocks of repeated calls (each block ≥ 60 ms, after a warm-up), divided by the elements per call; the C++ timings are Google Benchmark's CPU time, median of 5 repetitions. Load from other processes still inflates CPU time somewhat (shared caches and cores), equally for us and for the peers measured in the same run: compare ratios, not absolute figures from different runs.")
w("- Our compiled code is built with R's default flags (`", paste(R.version$platform), "`, -O2, no -march); the C++ benchmarks compile src/bessel_i.cpp with the same flags.")
w("- Floors: `.Call` loops over the same vectors that allocate the same result and make only the libm calls a routine cannot avoid (dvm: one sin and one exp; pvm: one exp for the logistic; qvm: one log for the logit; rvm: one `unif_rand` and one log). What a routine costs above its floor is the overhead it owns.")
w("- Peers: `circular` ", as.character(utils::packageVersion("circular")), ", base R's `besselI`, GSL (", tryCatch(system("gsl-config --version", intern = TRUE), error = function(e) "?"), "), scipy (accuracy only). References: mpmath at 40 digits (bench/ref/gen_refs.py; the data are checked in beside it).")
w("")
w("## Targets")
w("")
if (length(targets)) table_md(do.call(rbind, targets))
w("")
analysis(w)
w("![per-element cost of the von Mises routines: ours (blue), floors (grey), peers (orange)](speed_vm.png)")
w("")
w("## Von Mises density, per element (n = ", format(speed$n[speed$group == "dvm"][1], big.mark = ","), ")")
w("")
w("`ours .Call` calls the registered routine with vectors already recycled; `ours dvm()` is the user-level function with its checks and recycling. `kappa varies` draws κ per element in [0.5, 50], so the log I0e(κ) cache never hits and the series of I0e is paid per element; circular::dvonmises takes a scalar κ only.")
w("")
if (!is.null(dvm_rows)) table_md(dvm_rows)
w("## Von Mises distribution function, quantiles and random values, per element")
w("")
tabs <- rd_tsv("tables.tsv")
w("Ours reads a table of the centred law: `ours .Call` is the registered routine given the table once (",
  if (is.null(tabs)) "?" else paste(sprintf("κ = %g: %s of %s nodes", tabs$kappa, tabs$source, format(tabs$nodes, big.mark = ",")), collapse = "; "),
  "); `ours pvm()` etc. are the user-level functions, which fetch the table from their cache (built on first use) and add their checks, recycling, grouping by κ and NA bookkeeping. ")
w("")
w("circular's `pvonmises` sums a Bessel series per element and `qvonmises` integrates the density inside `uniroot` per element, so they run on fewer elements (column n); the per-element costs compare. Larger κ are not timed for the peers: `pvonmises` sums besselI(κ, p)·sin(pq)/p until a term is below 1e-20, and above κ ≈ 700 besselI overflows, so the loop does not end (a single `pvonmises(0.01, 0, 800)` had not returned after 100 s when checked by hand on this machine); `qvonmises` integrates the density per uniroot step and is slower still. Our routines cost the same at κ = 1e4 as at κ = 2 (same table search).")
w("")
if (!is.null(pqr_rows)) table_md(pqr_rows)
w("## Bessel I")
w("")
w("### In R, per element (n = ", if (!is.null(speed)) format(speed$n[speed$group == "bessel" & speed$impl == "ours .Call"][1], big.mark = ",") else "?", " for us; base besselI gets 5 elements at ν ≥ 1e4, where it fills floor(ν) + 1 orders per element)")
w("")
w("The grid is ν ∈ {0, 2.5, 100, 1e4, 1e6} × x ∈ {1, 100, 1e4}; at large ν those x underflow (exp(-x)·I_ν(x) of 1e-2032 at x = ν = 1e4), and only representable values are timed, so each ν ≥ 100 also gets x = 0.6627·ν (where νη − x ≈ 0: the unscaled value is moderate) and x = ν²/1000 (the scaled value is about e^-500).")
w("")
if (!is.null(bes_r)) table_md(bes_r[, 1:8])
w("### In C++, per call: ours beside GSL's gsl_sf_bessel_Inu_scaled and the region's floor")
w("")
w("Floor: the extended-precision calls the region makes by construction, on the point's own arguments — A: logl(sum) and expl, plus logl(x) and lgammal(ν+1) for 0 < ν < 32 (logl(ν) instead of lgammal for Stirling's series from ν = 32); B: logl(m), logl(q), hypotl, asinhl (or log1pl and logl), log1pl(S), expl; C: logl(x), logl(A), sqrt, expl. Above the floor are the series, the continued fractions and the recurrence.")
w("")
if (!is.null(bes_c)) {
  bc <- bes_c
  bc$`ours ÷ GSL` <- fmt_x(bc$ours / bc$gsl)
  bc$`ours ÷ floor` <- fmt_x(bc$ours / bc$floor)
  bc$ours <- fmt_ns(bc$ours); bc$gsl <- fmt_ns(bc$gsl); bc$floor <- fmt_ns(bc$floor)
  table_md(bc)
}
if (!is.null(bcpp) && any(bcpp$impl == "dd")) {
  w("### In C++, per call: the double-double path beside the x87 one")
  w("")
  w("Where long double has fewer than 64 significand bits (Apple silicon; forced here with ORMATHIC_FORCE_DOUBLE_DOUBLE), bessel_i takes its logarithms, exponentials and log-gamma in double-double arithmetic (src/extended.h) instead of x87 long double: the same source compiled twice into one benchmark, the same points, the same run (medians of the repetitions, no allocation in the loop).")
  w("")
  pts_dd <- unique(bcpp[bcpp$impl == "dd", c("point", "x", "nu", "region")])
  x87 <- vapply(pts_dd$point, get, 0, impl = "ours")
  ddv <- vapply(pts_dd$point, get, 0, impl = "dd")
  table_md(data.frame(x = signif(pts_dd$x, 6), nu = pts_dd$nu, Region = pts_dd$region,
                      x87 = fmt_ns(x87), `double-double` = fmt_ns(ddv), `double-double ÷ x87` = fmt_x(ddv / x87),
                      check.names = FALSE))
}
w("## PC priors, per element (λ = 1)")
w("")
w("Quantiles are fixed bisections (100 halvings for the von Mises priors, 120 for the cardioid priors, each halving one evaluation of the distribution function); random values are quantiles of one uniform each. There is no peer in R. The floor of a bisection is its 100–120 evaluations of the distance, so its cost is reported without a separate floor.")
w("")
if (!is.null(speed)) {
  d <- speed[speed$group == "pc", ]
  if (nrow(d)) {
    tab <- stats::reshape(d[, c("case", "impl", "ns")], idvar = "case", timevar = "impl", direction = "wide")
    names(tab) <- sub("^ns\\.", "", names(tab))
    for (j in 2:ncol(tab)) tab[[j]] <- fmt_ns(tab[[j]])
    names(tab)[1] <- "family"
    table_md(tab)
  }
}
w("## Engine routine, command 3, per linear-predictor value")
w("")
w("Reached as the engine reaches it: dlopen of the installed Ormathic.so and dlsym of `Ormat_cloglike_lavm` (host/include/ormathic_host.h), 4096 values per call, θ = 1, y = 0.7. Floor per value: link tan: log, exp, log1p; logit: exp, sin, log, exp, log; probit: erf, sin, log, exp (once-per-call work such as tan(y/2) and the normal quantile is in the floor loop too).")
w("")
if (!is.null(ecpp)) {
  parts <- do.call(rbind, strsplit(ecpp$name, "/"))
  e <- data.frame(impl = parts[, 1], link = sub("link=", "", parts[, 2]), ns = ecpp$ns / 4096)
  tab <- do.call(rbind, lapply(unique(e$link), function(l) {
    o <- e$ns[e$impl == "ours" & e$link == l]; f <- e$ns[e$impl == "floor" & e$link == l]
    data.frame(link = l, `ours per value` = fmt_ns(o), `floor per value` = fmt_ns(f), `ours ÷ floor` = fmt_x(o / f), check.names = FALSE)
  }))
  table_md(tab)
} else {
  w(paste(readLines(file.path(bench_out, "engine_cpp.txt")), collapse = " "))
  w("")
}
w("## Accuracy")
w("")
w("### Bessel I: relative error against mpmath, per region")
w("")
w("Points: a log grid x ∈ [0.1, 1e4] × ν ∈ {0, 0.5, 2.5} ∪ [0.1, 1e6], a ring around the radius 287.35 where region C hands over to region B, the line x = 287, and the large-order timing points. Points whose true value is not a normal double are not scored (for the unscaled form that is most of the large-ν grid). `scipy` is `ive` for the scaled and `iv` for the unscaled form. NaN/Inf means the implementation returned a non-finite or NaN value where the true value is a normal double.")
w("")
w("![relative error of the scaled Bessel function over (x, ν): ours, base R, scipy](bessel_error.png)")
w("")
if (!is.null(bes_acc)) {
  t <- bes_acc[order(bes_acc$key3, bes_acc$region, bes_acc$impl), ]
  table_md(data.frame(Form = t$key3, Region = t$region, Implementation = t$impl, points = t$n,
                      `median rel. error` = fmt_e(t$median), `max rel. error` = fmt_e(t$err), check.names = FALSE))
}
w("### Von Mises distribution function and quantiles")
w("")
w("Errors against mpmath (quadrature of the density; quantiles by root finding on it). pvm: absolute error of F, and relative error of F wherever F is a normal double (the points go down to F = 1e-8684 at κ = 1e4, where 0 is the right answer in double precision). circular's series sums to rounding noise of about 1e-16, or to 0, where F is far below that, hence its enormous relative errors at κ = 100; the package's table keeps relative accuracy in both tails. qvm: absolute error in radians. circular's functions are run only at κ ≤ 100 (see above). Points at the floor of a panel (1e-19) are exact.")
w("")
w("![von Mises p and q errors](vm_accuracy.png)")
w("")
if (!is.null(acc)) {
  e <- acc[acc$set == "pvm" & acc$impl == "ours pvm()" & acc$kind == "rel", ]
  if (nrow(e)) {
    r <- abs(as.numeric(e$ref))
    hi <- e[r >= 1e-100, ]
    lo <- e[r < 1e-100, ]
    w("The package documents its default table as within 1e-8 absolute and, where F ≥ 1e-100, within 1e-5 relative: here the largest relative error of pvm() where F ≥ 1e-100 is ",
      fmt_e(max(hi$err)), " (κ = ", hi$key1[which.max(hi$err)], ", θ = ", hi$key2[which.max(hi$err)], ")",
      if (nrow(lo)) sprintf(", and below 1e-100 it reaches %s (κ = %s, θ = %s, F = %s), outside the documented range.",
                            fmt_e(max(lo$err)), lo$key1[which.max(lo$err)], lo$key2[which.max(lo$err)], signif(as.numeric(lo$ref[which.max(lo$err)]), 3)) else ".")
    w("")
  }
}
if (!is.null(vm_acc)) table_md(data.frame(Routine = vm_acc$Routine, kappa = vm_acc$kappa, Implementation = vm_acc$Implementation,
                                         points = vm_acc$points, `max abs. error` = fmt_e(vm_acc$max_abs),
                                         `max rel. error` = fmt_e(vm_acc$max_rel), check.names = FALSE))
w("### PC priors: largest relative error against mpmath, per family and function")
w("")
w("λ ∈ {0.5, 5}; d and p at 5–6 values spanning the parameter range, q at p ∈ {1e-6, 0.01, 0.1, 0.5, 0.9, 0.99}. The reference density is mpmath's derivative of the reference distribution function.")
w("")
if (!is.null(pc_acc)) {
  pw <- pc_worst[order(pc_worst$key1, pc_worst$what), ]
  table_md(data.frame(family = pw$key1, `function` = pw$what, `max rel. error` = fmt_e(pw$err),
                      `at (λ, argument)` = paste0("λ = ", pw$key2, ", ", sub("^. ", "", pw$key3)),
                      check.names = FALSE))
}
w("## Profiles")
w("")
w("perf samples (cpu-clock) of the routine in a loop, self time per symbol above 1.5 %:")
w("")
for (case in c("dvm", "pvm", "qvm", "bessel_B", "bessel_C")) {
  p <- file.path(bench_out, paste0("profile-", case, ".txt"))
  if (file.exists(p) && length(readLines(p))) {
    w("**", case, "**")
    w("")
    w("```")
    md <<- c(md, readLines(p))
    w("```")
    w("")
  }
}
w("R's sampling profiler on the user-level functions (n = 1e6, κ = 2), share of time per function:")
w("")
for (case in c("dvm", "pvm", "qvm")) {
  p <- file.path(bench_out, paste0("rprof-", case, ".txt"))
  if (file.exists(p)) {
    w("**", case, "()**")
    w("")
    w("```")
    md <<- c(md, readLines(p))
    w("```")
    w("")
  }
}
gcpp <- rd_gbench("grid_cpp.csv")
if (!is.null(gcpp)) {
  w("The table search alone (C++, a 10,659-node table like the package's at κ = 2, 1e5 random angles; ",
    sub("results that differ", "results that differ between the two", grep("differ", readLines(file.path(bench_out, "grid_cpp.txt")), value = TRUE)[1]), "):")
  w("")
  table_md(data.frame(search = sub("grid_interp/", "", gcpp$name), `ns per lookup` = fmt_ns(gcpp$ns / 1e5), check.names = FALSE))
}
w("## Appendix: Bessel grid points where a peer is more accurate than us")
w("")
if (!is.null(peer_better)) {
  pb <- peer_better[order(-peer_better$err_ours), ]
  w(nrow(pb), " (point, form, peer) pairs out of ", sum(acc$set == "bessel" & acc$impl == "ours") * 2,
    ". Most differ by an ulp or two; those where ours is above 1e-15 come first.")
  w("")
  table_md(data.frame(x = signif(pb$x, 8), nu = signif(pb$nu, 8), Region = pb$region, Form = pb$key3,
                      Peer = pb$peer, `ours` = fmt_e(pb$err_ours), `peer` = fmt_e(pb$err_peer), check.names = FALSE))
}
writeLines(md, file.path("bench", "RESULTS.md"))
message("wrote bench/RESULTS.md")
