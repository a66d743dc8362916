# A first tour of Ormathic. Run with `make demo`; `Rscript demo/tour.R --quick` is the fast mode the
# tests use. Pictures go to demo/out/ (or to the directory in ORMATHIC_TOUR_OUT).
args <- commandArgs(trailingOnly = TRUE)
quick <- "--quick" %in% args
out_dir <- Sys.getenv("ORMATHIC_TOUR_OUT", file.path("demo", "out"))
host_bin <- Sys.getenv("ORMATHIC_TOUR_HOST", file.path("host", "build", "lavm_posterior"))
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
suppressPackageStartupMessages(library(Ormathic))

say <- function(...) cat(sprintf(...), "\n", sep = "")
rule <- function(title) cat("\n== ", title, " ", strrep("=", max(3, 66 - nchar(title))), "\n", sep = "")

# 1. Simulate from the lavm law ------------------------------------------------------------------
rule("1. 1000 angles from the lavm law, mu = 1, kappa = 4")
set.seed(20261217)
theta <- rlavm(1000, mu = 1, kappa = 4)
C <- mean(cos(theta))
S <- mean(sin(theta))
say("circular mean            %.4f rad", atan2(S, C))
say("mean resultant length    %.4f", sqrt(C^2 + S^2))
say("(the lavm law is skewed for mu != 0: its circular mean is not 2*atan(mu) = %.4f)", 2 * atan(1))

# 2. Pictures of the densities -------------------------------------------------------------------
rule("2. Densities")
phi <- seq(-pi, pi, length.out = 721)
dens <- list(
  "von Mises (mu = 0, kappa = 4)" = dvm(phi, 0, 4),
  "lavm (mu = 1, kappa = 4)" = dlavm(phi, 1, 4),
  "cardioid (mu = 0, rho = 0.4)" = dcardioid(phi, 0, 0.4),
  "wrapped Cauchy (mu = 0, rho = 0.6)" = dwrappedcauchy(phi, 0, 0.6)
)
cols <- c("#1b6ca8", "#c0392b", "#27ae60", "#8e44ad")
laws_png <- file.path(out_dir, "circular_densities.png")
png(laws_png, width = 1400, height = 700, res = 130, type = "cairo")
op <- par(mfrow = c(1, 2), mar = c(4, 4, 3, 1))
lim <- 1 + max(unlist(dens)) + 0.05
plot(NA, xlim = c(-lim, lim), ylim = c(-lim, lim), asp = 1, axes = FALSE, xlab = "", ylab = "",
     main = "On the circle (radius 1 + density)")
lines(cos(phi), sin(phi), col = "grey60", lty = 2)
for (i in seq_along(dens)) lines((1 + dens[[i]]) * cos(phi), (1 + dens[[i]]) * sin(phi), col = cols[i], lwd = 2)
points(cos(theta[1:200]), sin(theta[1:200]), pch = 16, cex = 0.4, col = "#c0392b80")
plot(NA, xlim = c(-pi, pi), ylim = c(0, max(unlist(dens))), xlab = "angle (rad)", ylab = "density",
     main = "On [-pi, pi]")
for (i in seq_along(dens)) lines(phi, dens[[i]], col = cols[i], lwd = 2)
hist(theta, breaks = 60, freq = FALSE, add = TRUE, border = "#c0392b40", col = NA)
legend("topleft", c(names(dens), "1000 lavm draws"), col = c(cols, "#c0392b60"),
       lwd = c(2, 2, 2, 2, 6), bty = "n", cex = 0.75)
par(op)
invisible(dev.off())

lambda <- 1
priors_png <- file.path(out_dir, "pc_priors.png")
png(priors_png, width = 1500, height = 900, res = 130, type = "cairo")
op <- par(mfrow = c(2, 3), mar = c(4, 4, 3, 1))
kap <- 10^seq(-3, 2, length.out = 400)
plot(kap, dpc_vm0(kap, lambda), type = "l", log = "x", lwd = 2, col = cols[1],
     xlab = "kappa", ylab = "density", main = "vm0: base kappa = 0")
plot(kap, dpc_vminf(kap, lambda), type = "l", log = "x", lwd = 2, col = cols[2],
     xlab = "kappa", ylab = "density", main = "vminf: base kappa = Inf\n(+ atom exp(-lambda) at 0)")
rho_half <- seq(0, 0.5, length.out = 400)[-c(1, 400)]
plot(rho_half, dpc_card0(rho_half, lambda), type = "l", lwd = 2, col = cols[3],
     xlab = "rho", ylab = "density", main = "card0: base rho = 0")
plot(rho_half, dpc_card(rho_half, lambda), type = "l", lwd = 2, col = cols[4],
     xlab = "rho", ylab = "density", main = "card: base rho = 1/2\n(+ atom at 0)")
rho_one <- seq(0, 1, length.out = 400)[-c(1, 400)]
plot(rho_one, dpc_wc(rho_one, lambda), type = "l", lwd = 2, col = "#d35400",
     xlab = "rho", ylab = "density", main = "wc: base rho = 0")
plot.new()
text(0.5, 0.5, sprintf("PC priors, lambda = %g", lambda), cex = 1.4)
par(op)
invisible(dev.off())
say("pictures: %s", laws_png)
say("          %s", priors_png)

# 3. A prior chosen by its meaning ---------------------------------------------------------------
rule("3. PC prior with base kappa = Inf: P(A(kappa) > 0.5) = 0.5")
lam <- pc_lambda_vminf(u = 0.5, alpha = 0.5)
q <- qpc_vminf(c(0.25, 0.5, 0.75), lam)
say("lambda = %.6f", lam)
say("quartiles of kappa: %s", paste(sprintf("%.4f", q), collapse = ", "))

# 4. The engine routine, loaded by a host program as a fitting engine does -----------------------
rule("4. Posterior mode of kappa through the engine routine")
angles_file <- file.path(out_dir, "angles.txt")
writeLines(sprintf("%.17g", theta), angles_file)
so <- lavm_engine()$path
if (!file.exists(host_bin)) stop("host program not built: ", host_bin, " (run `make demo`)")
host_out <- system2(host_bin, c(shQuote(so), shQuote(angles_file), "1", if (quick) "41" else "401"),
                    stdout = TRUE)
cat(host_out, sep = "\n")

# 5. Bessel functions where base R gives up ------------------------------------------------------
rule("5. bessel_i beside base besselI at large orders")
# Values that a double holds, at orders where base R's besselI returns 0 or Inf instead.
cases <- data.frame(x = c(1e7, 66274.34193491817, 1e9, 662743.4193491817),
                    nu = c(1e5, 1e5, 1e6, 1e6), scaled = c(TRUE, FALSE, TRUE, FALSE))
reps <- if (quick) 2 else 20
timed <- function(f, n = reps) {
  t0 <- proc.time()[["elapsed"]]
  for (r in seq_len(n)) v <- f()
  list(value = v, us = 1e6 * (proc.time()[["elapsed"]] - t0) / n)
}
for (i in seq_len(nrow(cases))) {
  x <- cases$x[i]
  nu <- cases$nu[i]
  sc <- cases$scaled[i]
  ours <- timed(function() bessel_i(x, nu, expon.scaled = sc), 200 * reps)
  base <- timed(function() suppressWarnings(besselI(x, nu, expon.scaled = sc)))
  say("I_%g(%.10g)%s  Ormathic %-13.7g %8.2f us   besselI %-6g %8.0f us", nu, x,
      if (sc) " scaled:  " else " unscaled:", ours$value, ours$us, base$value, base$us)
}
# 6. A Bayesian lavm regression with a random intercept -----------------------------------------
rule("6. lavm_fit: wind direction against ozone, a random intercept per month")
# Milwaukee, 1975: wind direction and ozone at 6 am every fourth day from April 18 to June 29
# (Johnson and Wehrly's data, Fisher's Table B.18). The rows are in date order, so each
# measurement's month follows from its day: the grouping of the random intercept.
data(fisherB18c, package = "circular")
wind <- fisherB18c
wind$date <- as.Date("1975-04-18") + 4 * (seq_len(nrow(wind)) - 1)
wind$month <- factor(months(wind$date), levels = c("April", "May", "June"))
wind$ozone <- wind$x / 100  # per 100 ppb
fit <- lavm_fit(theta ~ ozone + (1 | month), wind)
print(summary(fit))
say("ozone effect: posterior mean %.3f, 95%% interval (%.3f, %.3f)",
    fit$fixed["ozone", "mean"], fit$fixed["ozone", "0.025quant"], fit$fixed["ozone", "0.975quant"])
grid <- data.frame(ozone = seq(0, max(wind$ozone) * 1.05, length.out = 200))
pop <- predict(fit, grid)
by_month <- lapply(levels(wind$month), function(m) predict(fit, cbind(grid, month = m))$fit)
fit_png <- file.path(out_dir, "lavm_fit.png")
png(fit_png, width = 1100, height = 800, res = 130, type = "cairo")
op <- par(mar = c(4, 4, 3, 1))
angle <- fit$y  # the angles as the fit reads them: radians in [-pi, pi)
mcol <- c("#1b6ca8", "#27ae60", "#c0392b")
plot(wind$ozone, angle, pch = 16, col = mcol[wind$month], ylim = c(-pi, pi), yaxt = "n",
     xlab = "ozone (100 ppb)", ylab = "wind direction (rad, counter-clockwise from east)",
     main = "lavm_fit(theta ~ ozone + (1 | month)): fitted directions")
axis(2, at = c(-pi, -pi / 2, 0, pi / 2, pi), labels = c("-pi", "-pi/2", "0", "pi/2", "pi"))
polygon(c(grid$ozone, rev(grid$ozone)), c(pop$lower, rev(pop$upper)), col = "#00000018",
        border = NA)
lines(grid$ozone, pop$fit, lwd = 2)
for (i in seq_along(by_month)) lines(grid$ozone, by_month[[i]], col = mcol[i], lty = 2)
legend("topright", c("population (95% credible band)", levels(wind$month)),
       col = c("black", mcol), lty = c(1, 2, 2, 2), lwd = c(2, 1, 1, 1), pch = c(NA, 16, 16, 16),
       bty = "n", cex = 0.8)
par(op)
invisible(dev.off())
say("picture: %s", fit_png)

say("\nDone. Pictures are in %s.", out_dir)
