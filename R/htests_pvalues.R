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
  lp <- .Call("Ormat_C_rayleigh_law", rep_len(as.double(stat), len), rep_len(as.double(n), len),
              rep_len(as.double(eps), len), as.integer(form), PACKAGE = "Ormathic")
  if (log.p) lp else exp(lp)
}

# ---- Kuiper and Watson: finite-n null laws from the simulated tables --------------------------
# .kw_null (R/htests_null_tables.R) holds, for each tabulated n, the upper-tail quantiles x_j of
# the scaled statistic (sqrt(n) V for Kuiper, U2 for Watson) at tail probabilities p_j from 0.999
# down to 2e-5. At a tabulated n the p-value interpolates logit(p_j) against x_j by a monotone
# cubic; above the last quantile, log p is extended linearly in x^2 (the Gaussian-type decay of
# both laws), fitted to the last five quantiles; below the first, p runs linearly up to 1 at the
# smallest value of the statistic. Between tabulated n it interpolates logit p linearly in 1/sqrt(n)
# (Kuiper, whose finite-n corrections go in powers of 1/sqrt(n)) or 1/n (Watson), and beyond the
# last tabulated n towards the limiting law at 1/n = 0 (for Kuiper along a parabola in 1/sqrt(n)).

.kw_cache <- new.env(parent = emptyenv())

.logit <- function(p) log(p) - log1p(-p)
.expit <- function(l) 1 / (1 + exp(-l))

# Upper-tail probability at x of the tabulated law in column j of `which`.
.kw_column <- function(which, j) {
  key <- paste(which, j)
  f <- .kw_cache[[key]]
  if (!is.null(f)) {
    return(f)
  }
  tab <- .kw_null
  x <- tab[[which]][, j]
  p <- tab$tail
  n <- tab$n[j]
  spl <- stats::splinefun(x, .logit(p), method = "monoH.FC")
  last <- seq(length(x) - 4L, length(x))
  tail_fit <- stats::lm.fit(cbind(1, x[last]^2), log(p[last]))$coefficients
  # The least value of the statistic: V >= 1/n, U2 >= 1/(12 n).
  xmin <- if (which == "kuiper") 1 / sqrt(n) else 1 / (12 * n)
  f <- function(q) {
    out <- numeric(length(q))
    lo <- q < x[1L]
    hi <- q > x[length(x)]
    mid <- !lo & !hi
    out[mid] <- .expit(spl(q[mid]))
    out[hi] <- exp(tail_fit[[1L]] + tail_fit[[2L]] * q[hi]^2)
    out[lo] <- 1 - (1 - p[1L]) * pmax(q[lo] - xmin, 0) / (x[1L] - xmin)
    out
  }
  assign(key, f, envir = .kw_cache)
  f
}

# P-value of the scaled statistic x (sqrt(n) V or U2) at sample size n.
.kw_upper <- function(x, n, which) {
  tab <- .kw_null
  limit <- if (which == "kuiper") .kuiper_upper else .watson_upper
  coord <- if (which == "kuiper") function(m) 1 / sqrt(m) else function(m) 1 / m
  ns <- tab$n
  if (n <= ns[1L]) {
    return(.kw_column(which, 1L)(x))
  }
  j <- findInterval(n, ns)
  if (j >= 1L && ns[j] == n) {
    return(.kw_column(which, j)(x))
  }
  clamp <- function(p) .logit(pmin(pmax(p, 1e-300), 1 - 1e-16))
  if (j < length(ns)) {
    w <- (coord(n) - coord(ns[j + 1L])) / (coord(ns[j]) - coord(ns[j + 1L]))
    l <- w * clamp(.kw_column(which, j)(x)) + (1 - w) * clamp(.kw_column(which, j + 1L)(x))
    return(.expit(l))
  }
  # Beyond the tables: through the last tabulated n, an earlier one and the limit at 0. Kuiper's
  # corrections go in powers of 1/sqrt(n), so a line from n = 50 to the limit would miss their
  # second-order term (0.003 at n = 200); a parabola through n = 20, 50 and the limit takes it.
  s <- coord(n)
  s1 <- coord(ns[j])
  l1 <- clamp(.kw_column(which, j)(x))
  l0 <- clamp(limit(x))
  if (which == "kuiper") {
    j2 <- match(20, ns)
    s2 <- coord(ns[j2])
    l2 <- clamp(.kw_column(which, j2)(x))
    l <- l0 * (s - s1) * (s - s2) / (s1 * s2) + l1 * s * (s - s2) / (s1 * (s1 - s2)) +
      l2 * s * (s - s1) / (s2 * (s2 - s1))
  } else {
    l <- l0 + (l1 - l0) * s / s1
  }
  .expit(l)
}

# P-values of the raw statistics V and U2 of a sample of size n.
.kuiper_p <- function(v, n) min(1, .kw_upper(v * sqrt(n), n, "kuiper"))

.watson_p <- function(u2, n) min(1, .kw_upper(u2, n, "watson"))
