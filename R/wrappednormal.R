# The wrapped normal law: d/p/q/r with the numerics in src/wrappednormal.cpp. The law is given
# by rho = exp(-sd^2/2) or by sd, as circular's functions take it (rho, when given, wins). The
# kernels work with sd; theta - mu is reduced exactly here (.angle_diff) and only the smaller
# tail, the one from the cut, is ever computed, as for the cardioid and wrapped Cauchy laws.

# sd of each element, formed once on the parameter as given (before recycling): from rho where
# the law is given by rho (rho outside [0, 1] gives NaN,
# rho = 0 the uniform law sd = Inf, rho = 1 the point mass sd = 0), else sd as it is (the
# routines answer sd < 0 with NaN).
.wn_sd <- function(par, by_rho) {
  if (!by_rho) {
    return(par)
  }
  sd <- rep_len(NaN, length(par))
  ok <- !is.na(par) & par >= 0 & par <= 1
  sd[ok] <- sqrt(-2 * log(par[ok]))
  sd
}

.wn_density <- function(a, log) {
  .vcall(.common_length(a), a, function(a) {
    d <- .angle_diff(a[[1L]], a[[2L]])
    .Call("Ormat_C_dwrappednormal", d$hi, d$lo, a[[3L]], log,
          PACKAGE = "Ormathic")
  })
}

# pi + d for d = hi + lo in [-pi, 0] as a double-double (two-sum): the kernel's tail at small sd
# is so steep in e that the rounding of e alone would cost 1e-13.
.wn_from_cut <- function(hi, lo) {
  s <- .pi_d + hi
  bb <- s - .pi_d
  err <- ((.pi_d - (s - bb)) + (hi - bb)) + (.pi_lo + lo)
  e <- s + err
  list(hi = e, lo = err - (e - s))
}

# The tail asked for at d = theta - mu: from the cut when the asked side is the smaller one
# (d <= 0 after the sign of the tail), else one minus the other side, which is at most 1/2.
.wn_prob <- function(a, lower.tail, log.p) {
  .vcall(.common_length(a), a, function(a) {
    sd <- a[[3L]]
    d <- .angle_diff(a[[1L]], a[[2L]])
    sgn <- if (lower.tail) 1 else -1
    hi <- sgn * d$hi
    lo <- sgn * d$lo
    out <- rep_len(NaN, length(hi))
    near <- which(!is.na(hi) & hi <= 0)
    far <- which(!is.na(hi) & hi > 0)
    if (length(near)) {
      e <- .wn_from_cut(hi[near], lo[near])
      out[near] <- .Call("Ormat_C_pwrappednormal", e$hi, e$lo, sd[near], log.p,
                         PACKAGE = "Ormathic")
    }
    if (length(far)) {
      e <- .wn_from_cut(-hi[far], -lo[far])
      comp <- .Call("Ormat_C_pwrappednormal", e$hi, e$lo, sd[far], FALSE, PACKAGE = "Ormathic")
      out[far] <- if (log.p) log1p(-comp) else 1 - comp
    }
    # The point mass at mu (sd = 0) belongs to the lower tail at d = 0.
    if (lower.tail) {
      at <- which(!is.na(hi) & hi == 0 & lo == 0 & !is.na(sd) & sd == 0)
      out[at] <- if (log.p) 0 else 1
    }
    out
  })
}

# The quantile as mu + d, d = e - pi or pi - e on the side of the smaller tail, e solving
# log L(e) = log s, with log s formed without rounding a probability near 1.
.wn_quantile <- function(a, lower.tail, log.p) {
  .vcall(.common_length(a), a, function(a) {
    p <- a[[1L]]
    mu <- a[[2L]]
    sd <- a[[3L]]
    bad <- .bad_prob(p, log.p) | (!is.na(mu) & !is.finite(mu))
    ok <- which(!bad & !is.na(p) & !is.na(mu) & !is.na(sd))
    res <- rep_len(NaN, length(p))
    if (length(ok)) {
      pp <- p[ok]
      if (log.p) {
        far <- pp > -.log_2
        ls <- pp
        ls[far] <- .log1mexp(pp[far])
      } else {
        far <- pp > 0.5
        s <- pp
        s[far] <- 1 - pp[far]              # exact: Sterbenz
        ls <- log(s)
      }
      side <- ifelse(far, 1, -1)
      if (!lower.tail) {
        side <- -side
      }
      e <- .Call("Ormat_C_qwrappednormal", ls, sd[ok], PACKAGE = "Ormathic")
      e[sd[ok] == 0] <- 0
      res[ok] <- .circ_from_e(mu[ok], e, side)
      # The point mass: every probability in (0, 1) is at mu.
      point <- ok[sd[ok] == 0 & ls > -Inf]
      res[point] <- mu[point]
    }
    res
  })
}

#' The wrapped normal distribution
#'
#' Density, distribution function, quantile function and random generation for the wrapped
#' normal law on the circle with location `mu` and mean resultant length `rho`, or standard
#' deviation `sd` of the normal law that is wrapped: \eqn{\rho = e^{-\sigma^2/2}}{rho = exp(-sd^2/2)}.
#'
#' The law of \eqn{\mu + X}{mu + X} reduced by whole turns, \eqn{X}{X} normal with mean 0 and
#' standard deviation \eqn{\sigma}{sd}. Its density has two series,
#' \deqn{f(\theta) = \sum_k \frac{1}{\sigma}\phi\left(\frac{d + 2\pi k}{\sigma}\right)
#'   = \frac{1}{2\pi}\left(1 + 2\sum_{p \ge 1}\rho^{p^2}\cos(p d)\right),}{f(theta) =
#'   sum_k phi((d + 2 pi k)/sd)/sd = (1 + 2 sum_p rho^(p^2) cos(p d))/(2 pi),}
#' \eqn{d}{d} the difference \eqn{\theta - \mu}{theta - mu} reduced to \eqn{[-\pi, \pi)}{[-pi, pi)}
#' exactly (as for [pvm()]). Each is used where it needs fewer terms: the wrapped sum for
#' \eqn{\sigma}{sd} below about 1.75, the Fourier series above (where \eqn{\rho < 0.22}{rho < 0.22}
#' and its terms cannot cancel). The wrapped sum has only positive terms, and its exponents are
#' carried in double-double arithmetic, so densities keep their relative accuracy (about
#' \eqn{10^{-15}}{1e-15}) in the deepest tails, on the log scale far below the smallest double.
#'
#' The distribution function is that of \eqn{d}{d} on \eqn{[-\pi, \pi)}{[-pi, pi)}, with the cut
#' of the circle at \eqn{\mu \pm \pi}{mu +- pi} as for [pvm()] and [pcardioid()]. The law being
#' symmetric, only the tail from the cut, \eqn{L(e) = P[-\pi \le D \le -\pi + e]}{L(e) =
#' P[-pi <= D <= -pi + e]}, is computed: by the wrapped sum as the masses of the normal law on
#' the intervals of half-width \eqn{e}{e} about the odd multiples of \eqn{\pi}{pi} (each a
#' difference of normal tails, or, where that would cancel, a Gauss-Legendre integral), or by
#' the Fourier series of the integral, \eqn{(e + 2\sum_p (-1)^p\rho^{p^2}\sin(pe)/p)/(2\pi)}{(e +
#' 2 sum_p (-1)^p rho^(p^2) sin(p e)/p)/(2 pi)}. Upper tails and log probabilities keep their
#' relative accuracy down to the smallest probabilities; nothing is computed as 1 - p.
#' Quantiles solve \eqn{\log L(e) = \log p}{log L(e) = log p} by safeguarded Newton steps on the
#' exact \eqn{L}{L}, and lie in \eqn{[\mu - \pi, \mu + \pi]}{[mu - pi, mu + pi]}.
#'
#' Random values are \eqn{\mu + \sigma Z}{mu + sd Z}, \eqn{Z}{Z} standard normal, with
#' \eqn{\sigma Z}{sd Z} reduced by whole turns (the exact IEEE remainder modulo
#' \eqn{2\pi}{2 pi}) to \eqn{[-\pi, \pi)}{[-pi, pi)}; `rho = 0` (the uniform law) draws one
#' uniform each, as does an `sd` so large that \eqn{\sigma Z}{sd Z} overflows. \eqn{Z}{Z} comes
#' from Marsaglia and Tsang's ziggurat (256 layers, exact wedge and tail rejection) driven by
#' R's uniform generator, about four uniforms for three values, so `set.seed()` reproduces the
#' draws. They are not those of [rnorm()], and for the same seed they differ from those of
#' earlier Ormathic versions, which took \eqn{Z}{Z} from R's normal generator (inversion).
#'
#' `rho = 1` (`sd = 0`) is the point mass at `mu` (density `Inf` there and 0 elsewhere, every
#' quantile of a probability in \eqn{(0, 1)}{(0, 1)} at `mu`); `rho = 0` (`sd = Inf`) is the
#' uniform law. Given `rho`, \eqn{\sigma = \sqrt{-2\log\rho}}{sd = sqrt(-2 log rho)} is formed
#' first, so the relative accuracy in the far tails is that of `sd` times the condition of the
#' tail (the exponent \eqn{d^2/(2\sigma^2)}{d^2/(2 sd^2)} relative to its rounding).
#'
#' @param x,q Vector of angles in radians (or an object of class `"circular"`).
#' @param p Vector of probabilities.
#' @param n Number of values; if `length(n) > 1`, the length is taken to be the number required.
#' @param mu Location (radians, or an object of class `"circular"`).
#' @param rho Mean resultant length, in \eqn{[0, 1]}{[0, 1]}; when given, `sd` is ignored.
#' @param sd Standard deviation of the wrapped normal law (\eqn{\ge 0}{>= 0}), used when `rho` is
#'   `NULL`.
#' @param log,log.p Logical; if `TRUE` densities or probabilities are given as logs.
#' @param lower.tail Logical; if `TRUE` (default) probabilities are \eqn{P[\Theta \le \theta]}{P[Theta <= theta]},
#'   otherwise \eqn{P[\Theta > \theta]}{P[Theta > theta]}.
#' @return A double vector, the length of the longest argument (zero if any has length zero),
#'   or `n` for `rwrappednormal`, with the attributes of the first argument of that length for
#'   the d/p/q functions (as [dnorm()] keeps them). NA inputs give NA and NaN inputs NaN; `rho`
#'   outside \eqn{[0, 1]}{[0, 1]}, a negative `sd`, an infinite angle or a probability outside
#'   \eqn{[0, 1]}{[0, 1]} gives NaN with a warning.
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#'
#' Marsaglia, G. and Tsang, W. W. (2000). The ziggurat method for generating random
#' variables. *Journal of Statistical Software*, 5(8).
#' @seealso [circ_fit()] (`law = "wrappednormal"`), [dvm()], [dwrappedcauchy()].
#' @examples
#' dwrappednormal(c(-pi, 0, 1), sd = 0.5)
#' dwrappednormal(pi, sd = 0.1, log = TRUE)          # far below the double range
#' pwrappednormal(-3, sd = 0.2)                      # tiny, to full relative accuracy
#' qwrappednormal(0.975, mu = 1, rho = 0.9)
#' set.seed(1)
#' rwrappednormal(3, mu = 1, sd = 0.3)
#' @name wrappednormal
NULL

#' @rdname wrappednormal
#' @export
dwrappednormal <- function(x, mu = 0, rho = NULL, sd = 1, log = FALSE) {
  by_rho <- !is.null(rho)
  like <- .attributes_of(list(x, mu, if (by_rho) rho else sd))
  x <- .check_angle(x, "x")
  mu <- .check_angle(mu, "mu")
  par <- if (by_rho) .check_numeric(rho, "rho") else .check_numeric(sd, "sd")
  log <- .check_flag(log, "log")
  a <- list(x, mu, par)
  .finish(.wn_density(list(x, mu, .wn_sd(par, by_rho)), log), a, like)
}

#' @rdname wrappednormal
#' @export
pwrappednormal <- function(q, mu = 0, rho = NULL, sd = 1, lower.tail = TRUE, log.p = FALSE) {
  by_rho <- !is.null(rho)
  like <- .attributes_of(list(q, mu, if (by_rho) rho else sd))
  q <- .check_angle(q, "q")
  mu <- .check_angle(mu, "mu")
  par <- if (by_rho) .check_numeric(rho, "rho") else .check_numeric(sd, "sd")
  lower.tail <- .check_flag(lower.tail, "lower.tail")
  log.p <- .check_flag(log.p, "log.p")
  a <- list(q, mu, par)
  .finish(.wn_prob(list(q, mu, .wn_sd(par, by_rho)), lower.tail, log.p), a, like)
}

#' @rdname wrappednormal
#' @export
qwrappednormal <- function(p, mu = 0, rho = NULL, sd = 1, lower.tail = TRUE, log.p = FALSE) {
  by_rho <- !is.null(rho)
  like <- .attributes_of(list(p, mu, if (by_rho) rho else sd))
  p <- .check_numeric(p, "p")
  mu <- .check_angle(mu, "mu")
  par <- if (by_rho) .check_numeric(rho, "rho") else .check_numeric(sd, "sd")
  lower.tail <- .check_flag(lower.tail, "lower.tail")
  log.p <- .check_flag(log.p, "log.p")
  a <- list(p, mu, par)
  .finish(.wn_quantile(list(p, mu, .wn_sd(par, by_rho)), lower.tail, log.p), a, like)
}

#' @rdname wrappednormal
#' @export
rwrappednormal <- function(n, mu = 0, rho = NULL, sd = 1) {
  by_rho <- !is.null(rho)
  n <- .check_count(n)
  mu <- .check_angle(mu, "mu")
  par <- if (by_rho) .check_numeric(rho, "rho") else .check_numeric(sd, "sd")
  a <- list(mu, par)
  if (n > 0L && any(lengths(a) == 0L)) {
    return(.na_result(n))
  }
  # The routine recycles mu and sd itself: one call, with no copies of length n.
  .finish(.Call("Ormat_C_rwrappednormal", n, mu, .wn_sd(par, by_rho), PACKAGE = "Ormathic"), a)
}

# mu + d from e in [0, pi] and the side, d = (e - pi) - pi_lo or its negative: the angle at
# distance e from the cut, placed without rounding through pi.
.circ_from_e <- function(mu, e, side) {
  d <- (e - .pi_d) - .pi_lo
  mu + ifelse(side < 0, d, -d)
}

# The log-likelihood of the wrapped normal law and its derivatives in (mu, rho), for circ_fit.
# With s = sd^2 and u_k = d + 2 pi k, log f = -log(s)/2 + log sum_k exp(-u_k^2/(2 s)) + const:
# the derivatives are moments of u under the weights of the terms (a log-sum-exp's gradient is
# the mean of its terms' gradients, its Hessian their mean Hessian plus their covariance), and
# s = -2 log rho carries them to rho.
.wn_fit_terms <- function(p, x) {
  s <- -2 * log(p[2L])
  d <- .angle_diff(x, p[1L])$hi
  kmax <- ceiling(sqrt(s) * sqrt(82) / .two_pi) + 1
  k <- seq.int(-kmax, kmax)
  u <- outer(d, .two_pi * k, `+`)
  g <- -u * u / (2 * s)
  w <- exp(g - apply(g, 1L, max))
  w <- w / rowSums(w)
  m1 <- rowSums(w * u)
  m2 <- rowSums(w * u^2)
  m3 <- rowSums(w * u^3)
  m4 <- rowSums(w * u^4)
  list(s = s, m1 = m1, m2 = m2, m3 = m3, m4 = m4)
}

.wn_fit_model <- list(
  second = "rho",
  lower = c(-Inf, 1e-10), upper = c(Inf, 1 - 1e-12),
  start = function(x) {
    m <- .circ_moments(x, FALSE)
    c(m$mean, min(max(m$rbar, 0.05), 0.95))
  },
  loglik = function(p, x) sum(dwrappednormal(x, p[1L], rho = p[2L], log = TRUE)),
  grad = function(p, x) {
    t <- .wn_fit_terms(p, x)
    s <- t$s
    ds <- -2 / p[2L]
    c(sum(t$m1) / s, ds * sum(-1 / (2 * s) + t$m2 / (2 * s * s)))
  },
  hess = function(p, x) {
    t <- .wn_fit_terms(p, x)
    s <- t$s
    r <- p[2L]
    ds <- -2 / r
    d2s <- 2 / (r * r)
    h_mm <- sum(-1 / s + (t$m2 - t$m1^2) / s^2)
    h_ms <- sum(-t$m1 / s^2 + (t$m3 - t$m1 * t$m2) / (2 * s^3))
    h_ss <- sum(1 / (2 * s^2) - t$m2 / s^3 + (t$m4 - t$m2^2) / (4 * s^4))
    g_s <- sum(-1 / (2 * s) + t$m2 / (2 * s * s))
    matrix(c(h_mm, h_ms * ds, h_ms * ds, h_ss * ds^2 + g_s * d2s), 2L)
  }
)

# circ_fit's table of numerically fitted laws (R/fit.R, collated before this file) gains the
# wrapped normal law here, beside the law's own code.
.fit_models$wrappednormal <- .wn_fit_model
