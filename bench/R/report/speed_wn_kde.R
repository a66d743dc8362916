# Targets of the wrapped normal generator and of circ_density (rows of bench/R/speed_wn_kde.R).
if (!is.null(speed) && any(speed$group == "wn_kde")) {
  cs <- "rwrappednormal rho=0.7"
  ours <- sp("wn_kde", cs, "ours rwrappednormal()")
  peer <- sp("wn_kde", cs, "circular::rwrappednormal")
  rnorm_ns <- sp("wn_kde", cs, "R's rnorm")
  target("rwrappednormal vs circular::rwrappednormal", "≥ 2× faster",
         sprintf("%s vs %s per value: %s (R's rnorm alone: %s)", fmt_ns(ours), fmt_ns(peer),
                 fmt_x(peer / ours), fmt_ns(rnorm_ns)), peer / ours >= 2)
  cs <- grep("^circ_density n=1e\\+06", unique(speed$case), value = TRUE)
  if (length(cs)) {
    v <- sp("wn_kde", cs[1], "ours, Taylor bw") * 1e6
    target("circ_density of 1e6 angles, Taylor's bandwidth", "≤ 0.5 s", fmt_call(v), v <= 0.5e9)
  }
}
