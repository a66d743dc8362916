# Finite-n p-values of the tests of uniformity (rayleigh_test, kuiper_test, watson_test). The
# Rayleigh statistics have their exact laws, computed in C++ (src/rayleigh_law.cpp).

# Upper tail of the exact law of the resultant length R of n uniform unit vectors at the sample
# x, or of C = sum cos(x - mu) with mu given. The distance of the statistic from its maximum n,
# which sets the deep tail (p is a power of it there), is formed as 2 sum sin^2(d / 2) of the
# deviations d from the mean direction (or from mu), free of the cancellation of n - R.
.rayleigh_exact <- function(x, mu = NULL, log.p = FALSE) {
  n <- length(x)
  if (is.null(mu)) {
    cs <- sum(cos(x))
    sn <- sum(sin(x))
    stat <- sqrt(cs * cs + sn * sn)
    d <- .angle_diff(x, atan2(sn, cs))$hi
    form <- 0L
  } else {
    stat <- sum(cos(x - mu))
    d <- .angle_diff(x, mu)$hi
    form <- 1L
  }
  s <- sin(d / 2)
  eps <- 2 * sum(s * s)
  .rayleigh_law(n, stat, eps, form, log.p)
}

# The kernel itself: log.p or p of P(R >= stat) (form 0), P(C >= stat) (form 1), or the
# density of C at stat (form 2), for n unit vectors; eps = n - stat.
.rayleigh_law <- function(n, stat, eps, form, log.p = FALSE) {
  len <- max(length(n), length(stat), length(eps))
  lp <- .Call("Ormat_C_rayleigh_law", rep_len(as.double(n), len), rep_len(as.double(stat), len),
              rep_len(as.double(eps), len), as.integer(form), PACKAGE = "Ormathic")
  if (log.p) lp else exp(lp)
}
