# Tests of uniformity and of goodness of fit for angles, as "htest" objects. Statistics are
# Stephens' modified forms; p-values come from the finite-n null laws (R/htests_pvalues.R: exact
# for Rayleigh, simulated tables for Kuiper and Watson), and for the von Mises goodness of fit
# from a parametric bootstrap.

# Checked, finite angles for a test, missing values handled as circ_fit handles them
# (.sample_na: lm's rule). Returns list(x, dname): the data name with the count of
# removed values, as the printed test reports it. The errors name the test.
.test_angles <- function(x, na.action, dname, call) {
  s <- .sample_na(x, na.action, call)
  if (length(s$x) < 2L) {
    stop(simpleError("at least two non-missing angles are needed", call = call))
  }
  na <- .na_note(s$na.action)
  list(x = s$x, dname = if (is.null(na)) dname else sprintf("%s (%s)", dname, na))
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
#' `circular::rayleigh.test` reports it) and the test rejects for large \eqn{R = n\bar R}{R = n Rbar}.
#' With a known mean direction `mu`, the statistic is
#' \eqn{\bar C = n^{-1}\sum\cos(\theta_i - \mu)}{C = mean(cos(theta - mu))} and the test
#' rejects for large \eqn{\bar C}{C}.
#'
#' The p-values are those of the exact finite-sample laws under uniformity, not of the
#' chi-square limit or its expansions (Greenwood and Durand's, Wilkie's), which fail where the
#' evidence is strong: the law of \eqn{R}{R} is Pearson's random walk of \eqn{n}{n} unit steps
#' (Kluyver's integral \eqn{P(R < r) = r\int_0^\infty J_1(rt)J_0(t)^n\,dt}{P(R < r) = r int J1(rt) J0(t)^n dt}),
#' that of \eqn{n\bar C}{n C} the \eqn{n}{n}-fold convolution of the law of \eqn{\cos\theta}{cos(theta)},
#' with moment generating function \eqn{I_0(z)^n}{I0(z)^n}. They are computed by the inversion
#' integral of \eqn{I_0(z)^n}{I0(z)^n} taken through its saddle point (with the kernel
#' \eqn{1/z}{1/z} for \eqn{\bar C}{C}, and \eqn{2rK_1(rz)}{2r K1(rz)} for \eqn{R}{R}, which the
#' Abel transform linking the two laws gives), whose slowly decaying oscillatory tail is turned
#' onto rays in the complex plane along which it decays exponentially; and, within 1.2 of the
#' largest value \eqn{n}{n}, by the power series of the law near its top, whose terms are all
#' positive. The distance \eqn{n - R}{n - R} is formed from the deviations about the mean
#' direction without cancellation, so that samples with \eqn{\bar R}{Rbar} within 1e-13 of 1
#' keep their p-value. The relative error is below 1e-8 (for \eqn{n \le 1000}{n <= 1000}; 1e-6
#' beyond) on both tails wherever the p-value is a normal double, against mpmath references at
#' 30 digits and more (tests/testthat/ref/gen_rayleigh_law.py); for \eqn{n = 2}{n = 2}, where
#' \eqn{R = 2|\cos(\phi/2)|}{R = 2 |cos(phi/2)|}, it is the closed form
#' \eqn{(2/\pi)\arccos(R/2)}{(2/pi) acos(R/2)}.
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`.
#' @param mu Optional known mean direction of the alternative (radians or `"circular"`); printed
#'   in the frame of the data (or of `mu`, if only `mu` is a `"circular"` object).
#' @param na.action A function (or its name) that handles missing values, as for
#'   [stats::lm()] and [circ_fit()]: by default `getOption("na.action")`, which drops them;
#'   the test reports how many beside the data's name.
#' @return An object of class `"htest"` (`statistic`, `p.value`, `parameter` (the sample size),
#'   `method`, `data.name`, and `alternative`).
#' @references
#' Kluyver, J. C. (1906). A local probability problem. *Proceedings of the Section of Sciences,
#' Koninklijke Akademie van Wetenschappen te Amsterdam* 8, 341--350.
#'
#' Greenwood, J. A. and Durand, D. (1955). The distribution of length and components of the sum
#' of n random unit vectors. *Annals of Mathematical Statistics* 26, 233--246.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 6.3.
#' @seealso [kuiper_test()], [watson_test()], [circ_rbar()].
#' @examples
#' set.seed(1)
#' rayleigh_test(rvm(30, 1, 1))
#' rayleigh_test(runif(30, -pi, pi), mu = 0)
#' @export
rayleigh_test <- function(x, mu = NULL, na.action) {
  dname <- deparse1(substitute(x))
  tmpl <- .angle_template(x, mu)
  x <- .check_angle(x, "x")
  if (!is.null(mu)) {
    mu <- .check_angle(mu, "mu")
    if (length(mu) != 1L || !is.finite(mu)) {
      stop(simpleError("'mu' must be a single finite angle", call = sys.call()))
    }
  }
  s <- .test_angles(x, if (missing(na.action)) NULL else na.action, dname, sys.call())
  x <- s$x
  dname <- s$dname
  n <- length(x)
  p <- .rayleigh_exact(x, mu)
  if (is.null(mu)) {
    stat <- c(Rbar = .circ_moments(x, FALSE)$rbar)
    alt <- "the angles are not uniform (unimodal alternative)"
    method <- "Rayleigh test of uniformity"
  } else {
    stat <- c(Cbar = mean(cos(x - mu)))
    alt <- if (is.null(tmpl)) {
      sprintf("the angles are concentrated about mu = %.6g", mu)
    } else {
      # A direction, shown within one turn of the data's zero, in the data's units.
      turn <- c(radians = 2 * pi, degrees = 360, hours = 24)[[tmpl$units]]
      sprintf("the angles are concentrated about mu = %.6g %s", .angle_values(mu, tmpl) %% turn,
              tmpl$units)
    }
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
#' \eqn{V^* = V(\sqrt n + 0.155 + 0.24/\sqrt n)}{V* = V (sqrt(n) + 0.155 + 0.24/sqrt(n))}.
#'
#' The p-value is that of the finite-sample law of \eqn{V}{V}, for which no closed form or
#' recursion is in use: it comes from tables of the null law simulated with 1e7 uniform samples
#' for each \eqn{n}{n} in 2--8, 10, 12, 15, 20, 25, 30, 40, 50 (upper-tail quantiles at
#' probabilities from 0.999 to 2e-5; made by `tools/gen-htests-tables.R`), interpolated
#' monotonically in the statistic, and between sample sizes linearly in \eqn{1/\sqrt n}{1/sqrt(n)},
#' the order of the finite-sample corrections; beyond \eqn{n = 50}{n = 50} towards the limiting
#' law, \eqn{2\sum_k(4k^2v^2 - 1)e^{-2k^2v^2}}{2 sum (4 k^2 v^2 - 1) exp(-2 k^2 v^2)} at
#' \eqn{v = \sqrt n V}{v = sqrt(n) V}, reached at \eqn{1/\sqrt n = 0}{1/sqrt(n) = 0}. Against an
#' independent simulation of 1e6 samples per \eqn{n}{n} (5 to 200) the p-value is within 0.002
#' of the simulated tail probability across the range, and within 5% down to 1e-3 (that
#' check's resolution); at the tabulated sizes it follows the 1e7-sample tables down to 2e-5.
#' Below 2e-5 the tail is extended by a Gaussian-type fit (\eqn{\log p}{log p} linear in
#' \eqn{v^2}{v^2}), an approximation that only orders very small p-values. For
#' \eqn{n < 5}{n < 5} the tables hold as well, but the law is far from its limit there.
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
kuiper_test <- function(x, na.action) {
  dname <- deparse1(substitute(x))
  x <- .check_angle(x, "x")
  s <- .test_angles(x, if (missing(na.action)) NULL else na.action, dname, sys.call())
  x <- s$x
  dname <- s$dname
  n <- length(x)
  u <- sort(.circle_fraction(x))
  i <- seq_len(n)
  v_raw <- max(i / n - u) + max(u - (i - 1) / n)
  v <- v_raw * (sqrt(n) + 0.155 + 0.24 / sqrt(n))
  structure(list(statistic = c(`V*` = v), parameter = c(n = n), p.value = .kuiper_p(v_raw, n),
                 method = "Kuiper's test of uniformity", data.name = dname,
                 alternative = "the angles are not uniform"),
            class = "htest")
}

#' Watson's goodness-of-fit test
#'
#' Tests whether a sample of angles is uniform, or follows one of the laws [circ_fit()] fits,
#' with unknown parameters.
#'
#' For `law = "uniform"` the statistic is Stephens' modification of Watson's
#' \eqn{U^2}{U2}, \eqn{U^{2*} = (U^2 - 0.1/n + 0.1/n^2)(1 + 0.8/n)}{U2* = (U2 - 0.1/n + 0.1/n^2)(1 + 0.8/n)},
#' and the p-value that of the finite-sample law of \eqn{U^2}{U2}, from simulated tables as for
#' [kuiper_test()] (the same sample sizes, method and accuracy), interpolated between sample
#' sizes linearly in \eqn{1/n}{1/n}, beyond \eqn{n = 50}{n = 50} towards the limiting law
#' \eqn{2\sum_k(-1)^{k-1}e^{-2k^2\pi^2u}}{2 sum (-1)^(k-1) exp(-2 k^2 pi^2 u)}.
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
#' For `law = "lavm"`, `"wrappedcauchy"` or `"cardioid"` the test is the same with that law:
#' the fit of [circ_fit()], the transform by the fitted distribution function ([plavm()],
#' [pwrappedcauchy()], [pcardioid()]), and a parametric bootstrap whose `B` samples are drawn
#' from the fitted law and refitted numerically each (slower than for `"vm"`: 3 to 10
#' milliseconds per sample of 50 to 300 angles, so seconds for the default `B`; a sample whose
#' fit does not converge is left out with a warning and `parameter` reports the samples used). A fit on the boundary of its parameter
#' space (Rbar = 0, kappa = 0, rho = 0, coincident angles, the cardioid's rho = 1/2) has no test
#' of fit and is an error; for uniformity use `law = "uniform"`.
#'
#' The fitted `mu` in `estimate` is given in the data's units and frame (lavm's `mu` is a shift
#' of \eqn{\tan(\theta/2)}{tan(theta/2)}, not an angle: as it is).
#'
#' @inheritParams rayleigh_test
#' @param law `"uniform"`, or a law fitted with estimated parameters: `"vm"` (von Mises),
#'   `"lavm"`, `"wrappedcauchy"`, `"cardioid"` or `"wrappednormal"`.
#' @param B Number of bootstrap samples for the fitted laws.
#' @return An object of class `"htest"`; for a fitted law its `estimate` holds the fitted `mu`
#'   and `kappa` (or `rho`), and its `parameter` the sample size and `B`.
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
#' watson_test(x, "wrappedcauchy", B = 99)
#' @export
watson_test <- function(x, law = c("uniform", "vm", "lavm", "wrappedcauchy", "cardioid",
                                   "wrappednormal"),
                        B = 999, na.action) {
  dname <- deparse1(substitute(x))
  tmpl <- .angle_template(x)
  x <- .check_angle(x, "x")
  law <- .match_arg(law, "law")
  B <- .check_count(B, "B")
  s <- .test_angles(x, if (missing(na.action)) NULL else na.action, dname, sys.call())
  x <- s$x
  dname <- s$dname
  n <- length(x)
  if (law == "uniform") {
    u2_raw <- .watson_u2(.circle_fraction(x))
    u2 <- (u2_raw - 0.1 / n + 0.1 / n^2) * (1 + 0.8 / n)
    return(structure(list(statistic = c(`U2*` = u2), parameter = c(n = n),
                          p.value = .watson_p(u2_raw, n),
                          method = "Watson's test of uniformity", data.name = dname,
                          alternative = "the angles are not uniform"),
                     class = "htest"))
  }
  if (B < 1L) {
    stop(simpleError("'B' must be at least 1", call = sys.call()))
  }
  if (law != "vm") {
    return(.watson_fit_test(x, law, B, tmpl, dname, sys.call()))
  }
  mom <- .circ_moments(x, FALSE)
  mu <- mom$mean
  kappa <- .a1inv(min(mom$rbar, 1))
  if (!is.finite(kappa) || is.nan(mu) || .rbar_is_zero(mom$rbar, n)) {
    stop(simpleError(paste0(
      "the von Mises fit lies on the boundary (all angles equal: kappa = Inf; or Rbar = 0: ",
      "the uniform law, mu undefined), where its test of fit is not defined; for uniformity ",
      "use law = \"uniform\""), call = sys.call()))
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
                 estimate = c(mu = .angle_values(mu, tmpl), kappa = kappa),
                 method = "Watson's test of fit to the von Mises law (parametric bootstrap)",
                 data.name = dname, alternative = "the angles are not von Mises"),
            class = "htest")
}

# Watson's test of fit to a law circ_fit fits numerically: the plain U2 of the sample's
# probability integral transform under the fitted law, against B samples drawn from that law
# and each refitted (the same fit, so the bootstrap sees the estimation the statistic saw).
# lavm is not rotation-invariant, so the samples are drawn at the fitted parameters, not
# centred. A sample whose fit fails to converge is left out, with a warning.
.watson_fit_test <- function(x, law, B, tmpl, dname, call) {
  n <- length(x)
  dpr <- .law_dpr[[law]]
  fit <- .fit_core(x, law, FALSE, call)
  if (fit$uniform || fit$boundary) {
    stop(simpleError(sprintf(paste0(
      "the %s fit lies on the boundary of its parameter space (%s = %.6g), where its test of ",
      "fit is not defined; for uniformity use law = \"uniform\""),
      .law_names[[law]], fit$second, fit$par[2L]), call = call))
  }
  u2 <- .watson_u2(as.numeric(dpr$p(x, fit$par)))
  sim <- matrix(as.numeric(dpr$r(n * B, fit$par)), n)
  pb <- vapply(seq_len(B), function(b) {
    f <- tryCatch(.fit_core(sim[, b], law, FALSE, call), error = function(e) NULL)
    if (is.null(f)) c(NA_real_, NA_real_) else f$par
  }, c(0, 0))
  # All samples' transforms in one call: with many distinct concentrations the exact
  # distribution functions skip building a table per concentration.
  ub <- matrix(as.numeric(dpr$p(as.vector(sim), list(rep(pb[1L, ], each = n),
                                                     rep(pb[2L, ], each = n)))), n)
  # A sample fitted by the uniform law (mu NA, second 0) is transformed by the uniform law.
  flat <- which(is.na(pb[1L, ]) & !is.na(pb[2L, ]))
  if (length(flat)) {
    ub[, flat] <- .circle_fraction(sim[, flat])
  }
  ok <- !is.na(pb[2L, ])
  u2b <- rep(NA_real_, B)
  u2b[ok] <- .watson_u2_cols(ub[, ok, drop = FALSE])
  done <- sum(!is.na(u2b))
  if (done < B) {
    warning(simpleWarning(sprintf(
      "%d of %d bootstrap fits did not converge and were left out", B - done, B), call = call))
  }
  p <- (1 + sum(u2b >= u2, na.rm = TRUE)) / (done + 1)
  est <- fit$par
  if (law != "lavm") {
    est[1L] <- .angle_values(est[1L], tmpl)
  }
  names(est) <- c("mu", fit$second)
  structure(list(statistic = c(U2 = u2), parameter = c(n = n, B = done), p.value = p,
                 estimate = est,
                 method = sprintf("Watson's test of fit to the %s law (parametric bootstrap)",
                                  .law_names[[law]]),
                 data.name = dname, alternative = sprintf("the angles are not %s",
                                                          .law_names[[law]])),
            class = "htest")
}
