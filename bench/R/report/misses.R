# Where targets are missed, and why: analysis(w) writes that section from this run's figures.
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
  if (!is.na(o) && o / oc > 1.3) {
    w("- **dvm(): the R wrapper.** The routine `Ormat_C_dvm` costs ", fmt_ns(oc), " per element given full-length vectors (", fmt_x(oc / fl), " of its floor); `dvm()` costs ", fmt_ns(o),
      " (", fmt_x(o / oc), " of the routine, target ≤ 1.3×). It copies no scalar to full length: it calls the routine on chunks of 4096 angles with μ and κ recycled to the chunk once, and joins the chunks' results; what it adds is that loop in R (a subset of the angles and a result per chunk, whose allocations also bring R's garbage collector round more often) and one `anyNA` pass over the angles and one over the result.")
  }
  ci <- sp("dvm", "kappa=2 (repeated)", "circular::dvonmises")
  if (!is.na(o) && o > ci) {
    w("- **dvm() against circular::dvonmises (", fmt_ns(o), " against ", fmt_ns(ci), ").** circular's density is one vectorised R expression, exp(κ cos(θ − μ)) / (2π I0(κ)), whose scalar κ and μ R's arithmetic recycles inside its own loops; it costs about our routine alone (", fmt_ns(oc),
      ", itself ", fmt_x(oc / fl), " of the sin + exp floor). Our wrapper's extra ", fmt_ns(o - oc), " per element are the missing-value passes (one `anyNA` over the angles and one over the result) around the one `.Call` of the routine that recycles μ and κ itself; between runs on this shared machine the two densities trade places.")
  }
  pqr_miss <- character(0)
  for (g in c("pvm", "qvm", "rvm")) {
    for (cs in c("kappa=2", "kappa=100")) {
      peer <- sp(g, cs, sprintf("circular::%svonmises", substr(g, 1, 1)))
      oc <- sp(g, cs, "ours .Call")
      o <- sp(g, cs, sprintf("ours %s()", g))
      fl <- sp(g, cs, grep("^floor", unique(speed$impl[speed$group == g]), value = TRUE)[1])
      goal <- goal_of(g, cs)
      if (is.na(oc)) next
      if (peer / oc < goal || (!is.na(o) && peer / o < goal)) {
        pqr_miss <- c(pqr_miss, sprintf("%s at %s: %s() %s and .Call %s faster than circular (target %g×; routine %s, floor %s, wrapper +%s per element)",
                                        g, sub("kappa=", "κ = ", cs), g, fmt_x(peer / o), fmt_x(peer / oc), goal, fmt_ns(oc), fmt_ns(fl), fmt_ns(o - oc)))
      }
    }
  }
  if (length(pqr_miss)) {
    w("- **pvm, qvm, rvm: the table search, and again the R wrapper.** ", paste(pqr_miss, collapse = "; "), ". ",
      "Above its floor each routine spends its time in the binary search of the table (about 14 halvings over some 1e4 nodes). Its steps are now selected by masks rather than branches (no mispredictions) and the two possible next nodes are fetched while the current one is compared; with the same comparisons, midpoints and bracket as before, each step still waits for one load and one comparison, so the search is bound by that chain: it gains about 15 % over the branching search in C++ (table below) and little at R level. ",
      "The user-level functions add their own cost on top (checks, recycling, one pass for missing values; Rprof below). ",
      sprintf("circular's rvonmises is compiled C (Best and Fisher's rejection sampler) at %s per element, so a 2× margin needs both changes: our floor (one unif_rand and one log) is already %s of its cost.",
              paste(fmt_ns(c(sp("rvm", "kappa=2", "circular::rvonmises"), sp("rvm", "kappa=100", "circular::rvonmises"))), collapse = " and "),
              paste(sprintf("%.0f %%", 100 * c(sp("rvm", "kappa=2", "floor (unif_rand + log)") / sp("rvm", "kappa=2", "circular::rvonmises"),
                                              sp("rvm", "kappa=100", "floor (unif_rand + log)") / sp("rvm", "kappa=100", "circular::rvonmises"))), collapse = " and ")))
  }
  if (!is.null(vec_rows)) {
    d <- speed[speed$group == "vec", ]
    vec_miss <- character(0)
    for (g in c("pvm", "qvm", "rvm")) {
      cs <- unique(d$case[startsWith(d$case, paste0(g, ","))])
      if (!length(cs)) next
      many <- sp("vec", cs, "distinct kappa")
      for (impl in c("one kappa", "one kappa, table cached")) {
        one <- sp("vec", cs, impl)
        if (!is.na(one) && many / one > 3) {
          vec_miss <- c(vec_miss, sprintf("%s %s against %s (%s)", g, fmt_x(many / one),
                                          sub("one kappa", "one κ", impl), fmt_ns(one)))
        }
      }
    }
    if (length(vec_miss)) {
      w("- **Many distinct κ: ", paste(vec_miss, collapse = "; "), ".** ",
        "With many distinct κ (more than four in a chunk of 4096) the exact functions build no tables: each value is an integral of its own, compiled, over a window that depends on the element (10 to 32 Gauss-Legendre points, their sines, cosines and exponentials by polynomials, two points side by side; away from the mode 16 Gauss-Laguerre points in the variable of the integrand's exponential decay, which need no sine, cosine or exponential), plus I0(κ) of each element; a quantile takes one or two rough (4- or 8-point) and one full such integral below κ = 10, and from κ = 10, where its start comes from the asymptotic series of F refined by a Newton step, mostly one full integral. With one κ whose table is already built, p finds its exact node by one division and adds a 4-point rule, and q starts from the table's guide, so the table-free path stays a few times dearer: the arithmetic of 32 points is its floor. Fewer points would need a change of variable that follows the integrand's exponential decay, which is not built. Draws with distinct κ (Best and Fisher's sampler) meet the goal.")
    }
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
  if (!is.null(lv_miss_note())) w(lv_miss_note())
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

