# The PNGs in bench/.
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

