# Speed of the von Mises routines: figures and targets.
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
  oc <- sp("dvm", cs, "ours .Call")
  ci <- sp("dvm", cs, "circular::dvonmises")
  v <- sp("dvm", cs, "ours dvm()")
  target("dvm(), scalar κ, 1e6 angles", "≤ 1.1× its .Call (full-length vectors)",
         if (is.na(v)) "not available yet" else sprintf("%s vs %s: %s", fmt_ns(v), fmt_ns(oc), fmt_x(v / oc)),
         if (is.na(v)) NA else v / oc <= 1.1)
  target("dvm(), scalar κ, 1e6 angles", "≤ circular::dvonmises",
         if (is.na(v)) "not available yet" else sprintf("%s vs %s", fmt_ns(v), fmt_ns(ci)),
         if (is.na(v)) NA else v <= ci)
  target("dvm .Call, scalar κ", "≤ 1.3× floor (sin + exp)",
         sprintf("%s vs floor %s: %s", fmt_ns(oc), fmt_ns(fl), fmt_x(oc / fl)), oc / fl <= 1.3)
}
pqr_rows <- NULL
if (!is.null(speed)) {
  d <- speed[speed$group %in% c("pvm", "qvm", "rvm"), ]
  # Speed-ups over circular asked for, per routine and kappa.
  goal_of <- function(g, cs) {
    switch(g, pvm = if (cs == "kappa=2") 150 else 2000, qvm = 500, rvm = 2)
  }
  pqr_rows <- do.call(rbind, lapply(split(d, paste(d$group, d$case)), function(e) {
    g <- e$group[1]
    peer <- e$ns[grepl("^circular", e$impl)]
    fl <- e$ns[grepl("^floor", e$impl)]
    data.frame(Routine = g, Case = e$case, Implementation = e$impl, n = e$n,
               `ns per element` = fmt_ns(e$ns), `vs floor` = fmt_x(e$ns / fl),
               `circular ÷ this` = fmt_x(peer / e$ns), check.names = FALSE)
  }))
  for (g in c("pvm", "qvm", "rvm")) for (cs in unique(d$case[d$group == g])) {
    peer <- sp(g, cs, grep("^circular", unique(d$impl[d$group == g]), value = TRUE)[1])
    for (impl in c(sprintf("ours %s()", g), "ours .Call")) {
      v <- sp(g, cs, impl)
      target(sprintf("%s, %s, %s", g, impl, cs), sprintf("≥ %g× faster than circular", goal_of(g, cs)),
             if (is.na(v)) "not available yet" else sprintf("%s vs %s: %s", fmt_ns(v), fmt_ns(peer), fmt_x(peer / v)),
             if (is.na(v)) NA else peer / v >= goal_of(g, cs))
    }
  }
}

vec_rows <- NULL
if (!is.null(speed) && any(speed$group == "vec")) {
  d <- speed[speed$group == "vec", ]
  vec_rows <- data.frame(Case = d$case, kappa = d$impl, n = d$n, `per element` = fmt_ns(d$ns),
                         `per call` = fmt_call(d$ns * d$n), Timing = d$note, check.names = FALSE)
  for (g in c("pvm", "qvm", "rvm")) {
    cs <- unique(d$case[startsWith(d$case, paste0(g, ","))])
    if (!length(cs)) next
    one <- sp("vec", cs, "one kappa")
    many <- sp("vec", cs, "distinct kappa")
    target(sprintf("%s: %s, distinct κ vs one κ", g, sub("^[a-z]+, ", "", cs)), "within 3×",
           sprintf("%s vs %s per element: %s", fmt_ns(many), fmt_ns(one), fmt_x(many / one)),
           many / one <= 3)
    cached <- sp("vec", cs, "one kappa, table cached")
    if (!is.na(cached)) {
      target(sprintf("%s: %s, distinct κ vs one κ whose table is cached", g,
                     sub("^[a-z]+, ", "", cs)), "within 3×",
             sprintf("%s vs %s per element: %s", fmt_ns(many), fmt_ns(cached),
                     fmt_x(many / cached)), many / cached <= 3)
    }
  }
  cs <- unique(d$case[startsWith(d$case, "rvm(")])
  if (length(cs)) {
    v <- sp("vec", cs, "distinct kappa") * d$n[d$case == cs][1]
    target(sprintf("%s, distinct κ", cs), "≤ 50 ms", fmt_call(v), v <= 50e6)
  }
}

# Working memory of one long pvm() call, distinct kappa against one (speed_vec.R).
memory <- rd_tsv("memory.tsv")
if (!is.null(memory) && nrow(memory) == 2L) {
  one <- memory$mib[memory$impl == "one kappa"]
  many <- memory$mib[memory$impl == "distinct kappa"]
  target(sprintf("%s: working memory, distinct κ vs one κ", memory$case[1]), "within 1.2×",
         sprintf("%.0f MiB vs %.0f MiB (%.1f s vs %.1f s): %s", many, one,
                 memory$seconds[memory$impl == "distinct kappa"],
                 memory$seconds[memory$impl == "one kappa"], fmt_x(many / one)),
         many / one <= 1.2)
}

# The exact p and q per element beside the density's .Call in the same run, and table builds.
exact_rows <- NULL
if (!is.null(speed) && any(speed$group == "exact")) {
  d <- speed[speed$group == "exact", ]
  exact_rows <- do.call(rbind, lapply(unique(d$case), function(cs) {
    e <- d[d$case == cs, ]
    base <- e$ns[e$impl == ".Call dvm"]
    data.frame(Case = cs, Implementation = e$impl, `ns per element` = fmt_ns(e$ns),
               `÷ .Call dvm` = fmt_x(e$ns / base), check.names = FALSE)
  }))
  for (cs in unique(d$case)) {
    base <- sp("exact", cs, ".Call dvm")
    for (g in c("pvm", "qvm")) {
      v <- sp("exact", cs, sprintf("%s() exact", g))
      goal <- if (g == "pvm") 3 else 6
      target(sprintf("%s() exact, %s", g, cs), sprintf("≤ %g× the .Call dvm per element", goal),
             sprintf("%s vs %s: %s", fmt_ns(v), fmt_ns(base), fmt_x(v / base)), v / base <= goal)
    }
  }
}
if (!is.null(speed) && any(speed$group == "table")) {
  d <- speed[speed$group == "table", ]
  for (i in seq_len(nrow(d))) {
    target(sprintf("table build, fresh κ, %s", d$case[i]), "≤ 1 ms", fmt_call(d$ns[i]), d$ns[i] <= 1e6)
  }
}
