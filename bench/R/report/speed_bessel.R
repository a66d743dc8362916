# Speed of bessel_i in R and in C++: figures and targets.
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

