# Tests of uniformity and of goodness of fit for angles, as "htest" objects. Statistics are
# Stephens' modified forms; p-values come from the limiting distributions of those forms (each
# evaluated with the series that converges fast on its side, so both tails keep their digits),
# and for the von Mises goodness of fit from a parametric bootstrap.

# Checked, finite angles for a test; NA are removed, as the peers do. The error names the test.
.test_angles <- function(x, call) {
  x <- x[!is.na(x)]
  if (any(!is.finite(x))) {
    stop(simpleError("'x' has infinite values", call = call))
  }
  if (length(x) < 2L) {
    stop(simpleError("at least two non-missing angles are needed", call = call))
  }
  x
}

# Upper tail of the limiting law of Kuiper's V* (Stephens 1970): for v >= 1 the series
# 2 sum (4 k^2 v^2 - 1) exp(-2 k^2 v^2); below, 1 minus its Poisson-summed form
# sqrt(2) pi^(5/2) v^-3 sum k^2 exp(-pi^2 k^2 / (2 v^2)), whose terms are all positive.
.kuiper_upper <- function(v) {
  if (v <= 0) {
    return(1)
  }
  k <- 1:100
  if (v >= 1) {
    return(min(1, sum(2 * (4 * k^2 * v^2 - 1) * exp(-2 * k^2 * v^2))))
  }
  cdf <- sqrt(2) * .pi_d^2.5 / v^3 * sum(k^2 * exp(-.pi_d^2 * k^2 / (2 * v^2)))
  max(0, 1 - cdf)
}

# Upper tail of the limiting law of Watson's U2 (Watson 1961): that of Kolmogorov's statistic at
# lambda = pi sqrt(u), 2 sum (-1)^(k-1) exp(-2 k^2 lambda^2), or below lambda = 1 one minus the
# Jacobi form sqrt(2 pi)/lambda sum exp(-(2k - 1)^2 pi^2 / (8 lambda^2)).
.watson_upper <- function(u) {
  if (u <= 0) {
    return(1)
  }
  lambda <- .pi_d * sqrt(u)
  k <- 1:100
  if (lambda >= 1) {
    return(min(1, 2 * sum((-1)^(k - 1) * exp(-2 * k^2 * lambda^2))))
  }
  cdf <- sqrt(.two_pi) / lambda * sum(exp(-(2 * k - 1)^2 * .pi_d^2 / (8 * lambda^2)))
  max(0, 1 - cdf)
}

# Watson's U2 of probabilities u (unsorted), without modification.
.watson_u2 <- function(u) {
  n <- length(u)
  u <- sort(u)
  i <- seq_len(n)
  sum((u - (2 * i - 1) / (2 * n))^2) - n * (mean(u) - 0.5)^2 + 1 / (12 * n)
}

# The same for each column of a matrix of probabilities.
.watson_u2_cols <- function(u) {
  n <- nrow(u)
  u <- apply(u, 2L, sort)
  i <- seq_len(n)
  colSums((u - (2 * i - 1) / (2 * n))^2) - n * (colMeans(u) - 0.5)^2 + 1 / (12 * n)
}

# The uniform law's distribution function on the circle cut at -pi: angles as fractions of a
# turn in [0, 1). (The statistics of Kuiper and Watson do not depend on where the cut is.)
.circle_fraction <- function(x) {
  (.angle_diff(x, 0)$hi + .pi_d) / .two_pi
}

# Probability integral transform of angles under von Mises(mu, kappa) on [mu - pi, mu + pi).
.vm_pit <- function(x, mu, kappa) {
  pvm(x, mu, kappa)
}

#' Rayleigh test of uniformity
#'
#' Tests whether a sample of angles is uniform on the circle against a unimodal alternative.
#'
#' Without `mu`, the statistic is the mean resultant length \eqn{\bar R}{Rbar} (as
#' `circular::rayleigh.test` reports it) and the test rejects for large \eqn{Z = n\bar R^2}{Z = n Rbar^2}.
#' The p-value is Greenwood and Durand's expansion
#' \eqn{e^{-Z}(1 + (2Z - Z^2)/(4n) - (24Z - 132Z^2 + 76Z^3 - 9Z^4)/(288n^2))}{exp(-Z) (1 + (2Z - Z^2)/(4n) - (24Z - 132Z^2 + 76Z^3 - 9Z^4)/(288 n^2))},
#' the formula `circular` uses below \eqn{n = 50}{n = 50}, here for every \eqn{n} while its
#' correction stays below 1/2 in size; beyond that (very small p-values, large \eqn{Z/n}{Z/n})
#' Wilkie's approximation \eqn{\exp(\sqrt{1 + 4n + 4(n^2 - n^2\bar R^2)} - (1 + 2n))}{exp(sqrt(1 + 4n + 4(n^2 - (n Rbar)^2)) - (1 + 2n))},
#' which does not turn negative. With a known mean direction `mu`, the statistic is
#' \eqn{\bar C = n^{-1}\sum\cos(\theta_i - \mu)}{C = mean(cos(theta - mu))} and the p-value that of
#' \eqn{\sqrt{2n}\,\bar C}{sqrt(2n) C} with its Edgeworth correction (as `circular`).
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`; NA are removed.
#' @param mu Optional known mean direction of the alternative (radians or `"circular"`).
#' @return An object of class `"htest"` (`statistic`, `p.value`, `parameter` (the sample size),
#'   `method`, `data.name`, and `alternative`).
#' @references
#' Greenwood, J. A. and Durand, D. (1955). The distribution of length and components of the sum
#' of n random unit vectors. *Annals of Mathematical Statistics* 26, 233--246.
#'
#' Wilkie, D. (1983). Rayleigh test for randomness of circular data. *Applied Statistics* 32,
#' 311--312.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 6.3.
#' @seealso [kuiper_test()], [watson_test()], [circ_rbar()].
#' @examples
#' set.seed(1)
#' rayleigh_test(rvm(30, 1, 1))
#' rayleigh_test(runif(30, -pi, pi), mu = 0)
#' @export
rayleigh_test <- function(x, mu = NULL) {
  dname <- deparse1(substitute(x))
  x <- .check_angle(x, "x")
  if (!is.null(mu)) {
    mu <- .check_angle(mu, "mu")
    if (length(mu) != 1L || !is.finite(mu)) {
      stop(simpleError("'mu' must be a single finite angle", call = sys.call()))
    }
  }
  x <- .test_angles(x, sys.call())
  n <- length(x)
  p <- .rayleigh_exact(x, mu)
  if (is.null(mu)) {
    stat <- c(Rbar = .circ_moments(x, FALSE)$rbar)
    alt <- "the angles are not uniform (unimodal alternative)"
    method <- "Rayleigh test of uniformity"
  } else {
    stat <- c(Cbar = mean(cos(x - mu)))
    alt <- sprintf("the angles are concentrated about mu = %.6g", mu)
    method <- "Rayleigh test of uniformity with known mean direction"
  }
  structure(list(statistic = stat, parameter = c(n = n), p.value = min(max(p, 0), 1),
                 method = method, data.name = dname, alternative = alt),
            class = "htest")
}

#' Kuiper's test of uniformity
#'
#' Tests whether a sample of angles is uniform on the circle, against every alternative.
#'
#' With \eqn{u_{(i)}}{u_(i)} the sorted angles reduced to \eqn{[0, 2\pi)}{[0, 2 pi)} and divided by
#' \eqn{2\pi}{2 pi}, \eqn{V = \max_i(i/n - u_{(i)}) + \max_i(u_{(i)} - (i - 1)/n)}{V = max(i/n - u_(i)) + max(u_(i) - (i - 1)/n)}
#' (which does not depend on the origin) and the statistic is Stephens' modification
#' \eqn{V^* = V(\sqrt n + 0.155 + 0.24/\sqrt n)}{V* = V (sqrt(n) + 0.155 + 0.24/sqrt(n))}, whose
#' distribution under uniformity is close to its limit already for small samples. The p-value is
#' that limit, \eqn{2\sum_k(4k^2v^2 - 1)e^{-2k^2v^2}}{2 sum (4 k^2 v^2 - 1) exp(-2 k^2 v^2)}
#' (its Poisson-summed form for \eqn{v < 1}{v < 1}), a real number rather than a range read from
#' a table of critical values.
#'
#' @inheritParams rayleigh_test
#' @return An object of class `"htest"`.
#' @references
#' Kuiper, N. H. (1960). Tests concerning random points on a circle. *Proceedings of the
#' Koninklijke Nederlandse Akademie van Wetenschappen A* 63, 38--47.
#'
#' Stephens, M. A. (1970). Use of the Kolmogorov-Smirnov, Cramér-von Mises and related
#' statistics without extensive tables. *Journal of the Royal Statistical Society B* 32, 115--122.
#' @seealso [watson_test()], [rayleigh_test()].
#' @examples
#' set.seed(1)
#' kuiper_test(rvm(40, 0, 0.5))
#' @export
kuiper_test <- function(x) {
  dname <- deparse1(substitute(x))
  x <- .check_angle(x, "x")
  x <- .test_angles(x, sys.call())
  n <- length(x)
  u <- sort(.circle_fraction(x))
  i <- seq_len(n)
  v <- (max(i / n - u) + max(u - (i - 1) / n)) * (sqrt(n) + 0.155 + 0.24 / sqrt(n))
  structure(list(statistic = c(`V*` = v), parameter = c(n = n), p.value = .kuiper_upper(v),
                 method = "Kuiper's test of uniformity", data.name = dname,
                 alternative = "the angles are not uniform"),
            class = "htest")
}

#' Watson's goodness-of-fit test
#'
#' Tests whether a sample of angles is uniform, or von Mises with unknown parameters.
#'
#' For `law = "uniform"` the statistic is Stephens' modification of Watson's
#' \eqn{U^2}{U2}, \eqn{U^{2*} = (U^2 - 0.1/n + 0.1/n^2)(1 + 0.8/n)}{U2* = (U2 - 0.1/n + 0.1/n^2)(1 + 0.8/n)},
#' with the p-value of its limiting law, \eqn{2\sum_k(-1)^{k-1}e^{-2k^2\pi^2u}}{2 sum (-1)^(k-1) exp(-2 k^2 pi^2 u)}
#' (its Jacobi form for small \eqn{u}).
#'
#' For `law = "vm"` the parameters are estimated by maximum likelihood (the mean direction and
#' the exact [A1inv()] of \eqn{\bar R}{Rbar}), the angles are transformed by the fitted
#' distribution function ([pvm()]), and the statistic is the plain \eqn{U^2}{U2} of the
#' transformed sample (as `circular::watson.test` reports it). Its null distribution depends on
#' \eqn{\kappa}{kappa}, so the p-value is a parametric bootstrap: `B` samples of the same size are
#' drawn from the fitted law ([rvm()], so `set.seed()` makes the p-value reproducible), both
#' parameters are re-estimated on each, and the p-value is
#' \eqn{(1 + \#\{U^2_b \ge U^2\})/(B + 1)}{(1 + #{U2_b >= U2}) / (B + 1)}.
#'
#' @inheritParams rayleigh_test
#' @param law `"uniform"` or `"vm"` (von Mises with estimated parameters).
#' @param B Number of bootstrap samples for `law = "vm"`.
#' @return An object of class `"htest"`; for `law = "vm"` its `estimate` holds the fitted `mu`
#'   and `kappa`, and its `parameter` the sample size and `B`.
#' @references
#' Watson, G. S. (1961). Goodness-of-fit tests on a circle. *Biometrika* 48, 109--114.
#'
#' Stephens, M. A. (1970). Use of the Kolmogorov-Smirnov, Cramér-von Mises and related
#' statistics without extensive tables. *Journal of the Royal Statistical Society B* 32, 115--122.
#'
#' Lockhart, R. A. and Stephens, M. A. (1985). Tests of fit for the von Mises distribution.
#' *Biometrika* 72, 647--652.
#' @seealso [kuiper_test()], [circ_fit()].
#' @examples
#' set.seed(1)
#' x <- rvm(40, 1, 3)
#' watson_test(x)
#' watson_test(x, "vm", B = 199)
#' @export
watson_test <- function(x, law = c("uniform", "vm"), B = 999) {
  dname <- deparse1(substitute(x))
  x <- .check_angle(x, "x")
  law <- .match_arg(law, "law")
  B <- .check_count(B, "B")
  x <- .test_angles(x, sys.call())
  n <- length(x)
  if (law == "uniform") {
    u2 <- .watson_u2(.circle_fraction(x))
    u2 <- (u2 - 0.1 / n + 0.1 / n^2) * (1 + 0.8 / n)
    return(structure(list(statistic = c(`U2*` = u2), parameter = c(n = n),
                          p.value = .watson_upper(u2),
                          method = "Watson's test of uniformity", data.name = dname,
                          alternative = "the angles are not uniform"),
                     class = "htest"))
  }
  if (B < 1L) {
    stop(simpleError("'B' must be at least 1", call = sys.call()))
  }
  mom <- .circ_moments(x, FALSE)
  mu <- mom$mean
  kappa <- .a1inv(min(mom$rbar, 1))
  if (!is.finite(kappa) || is.nan(mu)) {
    stop(simpleError("the von Mises fit is degenerate (all angles equal, or Rbar = 0)",
                     call = sys.call()))
  }
  u2 <- .watson_u2(.vm_pit(x, mu, kappa))
  # The bootstrap samples, centred at 0 (the statistic is invariant to rotation), one column each.
  sim <- matrix(rvm(n * B, 0, kappa), n)
  cs <- colSums(cos(sim))
  sn <- colSums(sin(sim))
  mub <- atan2(sn, cs)
  kb <- .a1inv(pmin(sqrt(cs * cs + sn * sn) / n, 1))
  ub <- matrix(.vm_pit(sim, rep(mub, each = n), rep(kb, each = n)), n)
  u2b <- .watson_u2_cols(ub)
  p <- (1 + sum(u2b >= u2)) / (B + 1)
  structure(list(statistic = c(U2 = u2), parameter = c(n = n, B = B), p.value = p,
                 estimate = c(mu = mu, kappa = kappa),
                 method = "Watson's test of fit to the von Mises law (parametric bootstrap)",
                 data.name = dname, alternative = "the angles are not von Mises"),
            class = "htest")
}
