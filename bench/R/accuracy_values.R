# Our values and the peers' on the reference points of bench/ref, written exactly (hex) for
# bench/py/accuracy.py, which scores them against the mpmath references.
# Writes bench/out/values.tsv with columns set, key1, key2, key3, impl, value.
source(file.path("bench", "R", "common.R"))
suppressPackageStartupMessages(library(circular, warn.conflicts = FALSE))

ref_dir <- file.path("bench", "ref")
rd <- function(f) utils::read.delim(file.path(ref_dir, f), colClasses = "character")
hex <- function(v) ifelse(is.na(v), "NA", sprintf("%a", v))
rows <- list()
add <- function(set, k1, k2, k3, impl, value) {
  rows[[length(rows) + 1L]] <<- data.frame(set = set, key1 = k1, key2 = k2, key3 = k3,
                                           impl = impl, value = hex(value),
                                           stringsAsFactors = FALSE)
}
quiet <- function(expr) suppressWarnings(expr)

## Bessel I over the grid: ours and base R, scaled and not.
b <- rd("bessel.tsv")
bx <- as.numeric(b$x)
bnu <- as.numeric(b$nu)
for (scaled in c(TRUE, FALSE)) {
  s <- if (scaled) "scaled" else "unscaled"
  ours <- mapply(function(x, nu) quiet(bessel_i(x, nu, expon.scaled = scaled)), bx, bnu)
  base <- mapply(function(x, nu) quiet(besselI(x, nu, expon.scaled = scaled)), bx, bnu)
  add("bessel", b$x, b$nu, s, "ours", ours)
  add("bessel", b$x, b$nu, s, "base besselI", base)
}

## Von Mises distribution function and quantiles.
circ <- function(x) circular(x, units = "radians", zero = 0, rotation = "counter",
                             template = "none", modulo = "asis", type = "angles")
vc <- rd("vm_cdf.tsv")
vk <- as.numeric(vc$kappa)
vt <- as.numeric(vc$theta)
for (k in unique(vk)) {
  i <- vk == k
  if (has_fun("pvm")) {
    add("pvm", vc$kappa[i], vc$theta[i], "", "ours pvm()", fun("pvm")(vt[i], 0, k))
    old <- options(Ormathic.grid = "fine")
    add("pvm", vc$kappa[i], vc$theta[i], "", "ours pvm(), fine table", fun("pvm")(vt[i], 0, k))
    options(old)
  }
  if (k <= 100) add("pvm", vc$kappa[i], vc$theta[i], "", "circular::pvonmises",
                    quiet(as.numeric(pvonmises(circ(vt[i]), circ(0), k))))
}
vq <- rd("vm_quantile.tsv")
qk <- as.numeric(vq$kappa)
qp <- as.numeric(vq$p)
for (k in unique(qk)) {
  i <- qk == k
  if (has_fun("qvm")) {
    add("qvm", vq$kappa[i], vq$p[i], "", "ours qvm()", fun("qvm")(qp[i], 0, k))
    old <- options(Ormathic.grid = "fine")
    add("qvm", vq$kappa[i], vq$p[i], "", "ours qvm(), fine table", fun("qvm")(qp[i], 0, k))
    options(old)
  }
  if (k <= 100) {
    v <- quiet(as.numeric(qvonmises(qp[i], circ(0), k)))
    add("qvm", vq$kappa[i], vq$p[i], "", "circular::qvonmises", v)
  }
}

## PC priors: density, distribution function, quantile, upper tail (u).
pc <- rd("pc.tsv")
for (j in seq_len(nrow(pc))) {
  upper <- pc$what[j] == "u"
  f <- fun(paste0(if (upper) "p" else pc$what[j], "pc_", pc$family[j]))
  x <- as.numeric(pc$arg[j])
  lam <- as.numeric(pc$lambda[j])
  add("pc", pc$family[j], pc$lambda[j], paste(pc$what[j], pc$arg[j]), "ours",
      if (upper) f(x, lam, lower.tail = FALSE) else f(x, lam))
}

out <- do.call(rbind, rows)
utils::write.table(out, file.path(bench_out, "values.tsv"), sep = "\t", quote = FALSE,
                   row.names = FALSE)
message("wrote ", nrow(out), " values")
