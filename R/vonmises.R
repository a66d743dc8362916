# The von Mises law: density from the closed form, distribution function, quantiles and random
# values from the tabulated distribution function of the centred law (see grid.R).
#
# Upper tails use the symmetry of the centred law, 1 - F(d) = F(-d): they read the table at the
# reflected angle, so a tiny upper-tail probability is read from the accurate lower half of the
# table instead of being formed as 1 - p.

# theta - mu reduced to [-pi, pi) with the operations, in the order, of the compiled routine.
.vm_wrap <- function(d) {
  e <- d + .grid_pi
  (e - floor(e / 6.283185307179586) * 6.283185307179586) - .grid_pi
}

# Angles of the centred law whose lower-tail probabilities are p (plain or log, <= 1/2 is not
# required), relative to location 0, plus mu; `reflect` says p is the upper tail. Uses the
# compiled quantile routine except for log probabilities below e^-700, whose exponential would
# lose digits or underflow: those are located on the table directly, with the arithmetic of the
# compiled interpolation.
.vm_quantile <- function(p, mu, g, lower.tail, log.p) {
  n <- length(p)
  zero <- double(n)
  if (!log.p) {
    if (lower.tail) {
      return(.Call("Ormat_C_qvm", p, mu, g$angle, g$logit, PACKAGE = "Ormathic"))
    }
    return(mu - .Call("Ormat_C_qvm", p, zero, g$angle, g$logit, PACKAGE = "Ormathic"))
  }
  # A log probability above log(1/2) is passed as its complement, on the other side.
  far <- !is.na(p) & p > -log(2)
  near <- !far
  out <- numeric(n)
  small <- near & is.finite(p) & p < -700
  plain <- near & !small
  same_side <- if (lower.tail) plain else far
  other_side <- if (lower.tail) far else plain
  pp <- p
  pp[plain] <- exp(p[plain])
  pp[far] <- -expm1(p[far])
  out[same_side] <- .Call("Ormat_C_qvm", pp[same_side], mu[same_side], g$angle, g$logit,
                          PACKAGE = "Ormathic")
  out[other_side] <- mu[other_side] -
    .Call("Ormat_C_qvm", pp[other_side], zero[other_side], g$angle, g$logit, PACKAGE = "Ormathic")
  if (any(small)) {
    phi <- .grid_interp(p[small], g$logit, g$angle)
    out[small] <- if (lower.tail) phi + mu[small] else mu[small] - phi
  }
  out
}

# Linear interpolation of w against the ascending v at x, clamped to the ends, with the
# arithmetic of the compiled routines.
.grid_interp <- function(x, v, w) {
  m <- length(v)
  j <- findInterval(x, v, rightmost.closed = FALSE)
  j <- pmin(pmax(j, 1L), m - 1L)
  k <- j + 1L
  out <- ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j]
  out[x <= v[1L]] <- w[1L]
  out[x >= v[m]] <- w[m]
  out
}

# Probabilities outside [0, 1] (or log probabilities above 0) get NaN, as in base R.
.bad_prob <- function(p, log.p) {
  if (log.p) !is.na(p) & p > 0 else !is.na(p) & (p < 0 | p > 1)
}

#' The von Mises distribution
#'
#' Density, distribution function, quantile function and random generation for the von Mises
#' distribution on the circle with location `mu` and concentration `kappa`.
#'
#' The density is
#' \deqn{f(\theta) = \frac{e^{\kappa\cos(\theta - \mu)}}{2\pi I_0(\kappa)},}{
#' f(theta) = exp(kappa cos(theta - mu)) / (2 pi I0(kappa)),}
#' evaluated on the log scale as \eqn{-2\kappa\sin^2((\theta-\mu)/2) - \log(2\pi) -
#' \log(e^{-\kappa} I_0(\kappa))}{-2 kappa sin((theta - mu)/2)^2 - log(2 pi) - log(exp(-kappa) I0(kappa))},
#' which cannot overflow for large `kappa`. `kappa = 0` is the uniform law.
#'
#' The distribution function is that of the angle \eqn{\theta - \mu}{theta - mu} on
#' \eqn{[-\pi, \pi)}: with `wrap = TRUE` (the default) \eqn{\theta - \mu}{theta - mu} is first
#' reduced to that interval, so that \eqn{F(\mu - \pi) = 0}{F(mu - pi) = 0} and
#' \eqn{F(\mu + \pi)}{F(mu + pi)} is also 0; with `wrap = FALSE` differences beyond
#' \eqn{\pm\pi}{+-pi} are exactly 0 and 1. Differences outside \eqn{[-\pi, \pi]} are reduced
#' by whole turns of the true \eqn{2\pi}{2 pi} in parts, never by adding \eqn{\pi}{pi}, so
#' that nothing of a small \eqn{\theta - \mu}{theta - mu} is rounded away.
#'
#' With `exact = TRUE` (the default) `pvm` is the distribution function to the last digits: the
#' table of the centred law (see [vm_grid()]) carries the exact probabilities of its nodes, and
#' the value at \eqn{\theta}{theta} is the probability of the node below it plus the mass between
#' the two, integrated from the density by Gauss-Legendre quadrature. In the far tail
#' (probabilities below \eqn{10^{-100}}) the tail integral is evaluated in closed-form
#' variables, and for \eqn{\kappa \ge 10^{10}}{kappa >= 1e10} the law is the normal law in
#' \eqn{u = 2\sqrt\kappa\sin(\phi/2)}{u = 2 sqrt(kappa) sin(phi/2)} with its
#' \eqn{1/\kappa}{1/kappa} correction. Against 40-digit references, for every `kappa` from 0 to
#' the largest double: relative error below \eqn{10^{-14}}{1e-14} in either tail down to
#' probabilities of \eqn{10^{-300}}{1e-300} (plus about \eqn{4\epsilon|\log p|}{4 eps |log p|}
#' where the density enters on the log scale, and the effect of rounding
#' \eqn{\theta - \mu}{theta - mu} itself, which the law amplifies by about
#' \eqn{\kappa|\sin\phi|}{kappa |sin phi|}); with `log.p = TRUE` within
#' \eqn{10^{-13}\max(1, |\log p|)}{1e-13 max(1, |log p|)} everywhere, however deep the tail.
#' `qvm` starts from the table's quantile and takes steps of the inverse function's series on
#' that exact distribution function: the probability at the returned angle matches the request to
#' \eqn{10^{-13}}{1e-13}, or the angle is within two ulps of the exact quantile.
#'
#' `exact = FALSE` gives the table's answer alone, the compiled interpolation of the cached table
#' (about three times faster): within \eqn{10^{-8}} absolute and, down to probabilities of
#' \eqn{10^{-100}}, \eqn{10^{-5}} relative (see [vm_grid()] and the option `Ormathic.grid`);
#' for \eqn{\kappa \ge 10^{10}}{kappa >= 1e10} the exact answer is given, which needs no table.
#'
#' Quantiles lie in \eqn{[\mu - \pi, \mu + \pi]}{[mu - pi, mu + pi]}; probabilities 0 and 1 give
#' \eqn{\mu - \pi}{mu - pi} and \eqn{\mu + \pi}{mu + pi}.
#'
#' Upper tails (`lower.tail = FALSE`) and log probabilities are computed from the reflected
#' side of the symmetric centred law, \eqn{1 - F(d) = F(-d)}, never as \eqn{1 - p}, so that tiny
#' upper-tail probabilities keep their relative accuracy.
#'
#' `kappa` may be a vector; elements with equal `kappa` share one table. With more than four
#' distinct values the exact functions build no tables: each element is integrated over a
#' window scaled to its own law (16 to 32 density evaluations, one to two microseconds per
#' probability, about twice that per quantile), to the same accuracy. With a single `kappa`,
#' `rvm` draws with the compiled generator reading the table; with a vector it inverts
#' `runif(n)`, one uniform per value in index order: with the table's quantiles for a few
#' distinct `kappa` (the values the compiled generator would give), with the exact quantiles of
#' `qvm` for many.
#'
#' @param x,q Vector of angles in radians.
#' @param p Vector of probabilities.
#' @param n Number of values; if `length(n) > 1`, the length is taken to be the number required.
#' @param mu Location (radians).
#' @param kappa Concentration, finite and \eqn{\ge 0}.
#' @param log,log.p Logical; if `TRUE`, densities and probabilities are given as logs.
#' @param lower.tail Logical; if `TRUE` (default) probabilities are \eqn{P[\Theta \le \theta]}{P[Theta <= theta]},
#'   otherwise \eqn{P[\Theta > \theta]}{P[Theta > theta]}.
#' @param wrap Logical; if `TRUE` (default) \eqn{\theta - \mu}{theta - mu} is reduced to
#'   \eqn{[-\pi, \pi)} first.
#' @param exact Logical; if `TRUE` (default) the distribution function and quantiles are exact
#'   to double precision, otherwise the table's interpolation (faster, about 5 digits).
#'
#' @return `dvm` gives the density, `pvm` the distribution function, `qvm` the quantile
#'   function and `rvm` random values: a double vector the length of the longest argument (zero
#'   if any has length zero), or `n` for `rvm`. NA inputs give NA and NaN inputs NaN; a `kappa`
#'   that is negative or infinite, a probability outside \eqn{[0, 1]} or an infinite angle gives
#'   NaN with a warning.
#'
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#'
#' @seealso [vm_grid()], [dlavm()], [dpc_vm0()] and [dpc_vminf()] for priors on `kappa`.
#' @examples
#' dvm(c(-pi, 0, 1), mu = 0, kappa = 2)
#' integrate(dvm, -pi, pi, kappa = 10)$value
#' pvm(c(-1, 0, 1), kappa = 2)
#' pvm(3, kappa = 100, lower.tail = FALSE)     # tiny, with full relative accuracy
#' pvm(-3, kappa = 1e6, log.p = TRUE)          # far below the smallest double
#' pvm(1, kappa = 2, exact = FALSE)            # the table alone
#' qvm(pvm(0.3, mu = 1, kappa = 5), mu = 1, kappa = 5)
#' set.seed(1)
#' rvm(5, mu = pi / 2, kappa = c(1, 100))
#' @name vonmises
NULL

#' @rdname vonmises
#' @export
dvm <- function(x, mu = 0, kappa = 1, log = FALSE) {
  like <- .attributes_of(list(x, mu, kappa))
  x <- .check_numeric(x, "x")
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  log <- .check_flag(log, "log")
  args <- list(x, mu, kappa)
  res <- if (any(.grid_bad_kappa(kappa))) {
    .vcall(.common_length(args), args, function(a) {
      r <- .Call("Ormat_C_dvm", a[[1L]], a[[2L]], a[[3L]], log, PACKAGE = "Ormathic")
      r[.grid_bad_kappa(a[[3L]])] <- NaN
      r
    })
  } else {
    .vcall(.common_length(args), args, function(a)
      .Call("Ormat_C_dvm", a[[1L]], a[[2L]], a[[3L]], log, PACKAGE = "Ormathic"))
  }
  .finish(res, args, like)
}

#' @rdname vonmises
#' @export
pvm <- function(q, mu = 0, kappa = 1, lower.tail = TRUE, log.p = FALSE, wrap = TRUE,
                exact = TRUE) {
  q <- .check_numeric(q, "q")
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  lower.tail <- .check_flag(lower.tail, "lower.tail")
  log.p <- .check_flag(log.p, "log.p")
  wrap <- .check_flag(wrap, "wrap")
  exact <- .check_flag(exact, "exact")
  a <- .recycle(list(q, mu, kappa))
  if (!exact) {
    res <- .pvm_table(a, lower.tail, log.p, wrap)
    return(.finish(res, a))
  }
  res <- .vmx_by_kappa(a[[3L]], function(i, kappa, tab) {
    cd <- .vmx_centre(a[[1L]][i] - a[[2L]][i], wrap)
    out <- .vmx_cdf(cd$d, kappa, tab, lower.tail, log.p)
    # Beyond +-pi without wrapping the probabilities are 0 and 1.
    below <- cd$side == (if (lower.tail) -1L else 1L)
    above <- cd$side == (if (lower.tail) 1L else -1L)
    out[below] <- if (log.p) -Inf else 0
    out[above] <- if (log.p) 0 else 1
    out
  })
  .finish(res, a)
}

# The table-only distribution function: the compiled interpolation (kappa >= .vmx_big, which has
# no table, is answered exactly).
.pvm_table <- function(a, lower.tail, log.p, wrap) {
  # The compiled routine wraps when its switch is 0.
  switch_wrap <- if (wrap) 0L else 1L
  .vmx_by_kappa(a[[3L]], function(i, kappa, g) {
    if (is.null(g)) {
      cd <- .vmx_centre(a[[1L]][i] - a[[2L]][i], wrap)
      out <- .vmx_cdf(cd$d, kappa, g, lower.tail, log.p)
      out[cd$side == (if (lower.tail) -1L else 1L)] <- if (log.p) -Inf else 0
      out[cd$side == (if (lower.tail) 1L else -1L)] <- if (log.p) 0 else 1
      return(out)
    }
    if (lower.tail) {
      return(.Call("Ormat_C_pvm", a[[1L]][i], a[[2L]][i], switch_wrap, log.p, g$angle, g$logit,
                   PACKAGE = "Ormathic"))
    }
    # P[Theta > theta] = F(-d), d = theta - mu. -d is wrapped by itself: near -pi, where the
    # upper tail is small, that is exact, whereas negating the wrapped d would carry the rounding
    # of d + pi near 2 pi. The cut of the circle stays where the lower tail puts it: where d
    # wraps to -pi the upper tail starts at F(pi) = 1.
    d <- a[[2L]][i] - a[[1L]][i]
    if (wrap) {
      cut <- .vm_wrap(-d) == -.grid_pi
      d <- .vm_wrap(d)
      d[which(cut)] <- .grid_pi
    }
    .Call("Ormat_C_pvm", d, double(length(i)), 1L, log.p, g$angle, g$logit, PACKAGE = "Ormathic")
  }, many = FALSE)
}

#' @rdname vonmises
#' @export
qvm <- function(p, mu = 0, kappa = 1, lower.tail = TRUE, log.p = FALSE, exact = TRUE) {
  p <- .check_numeric(p, "p")
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  lower.tail <- .check_flag(lower.tail, "lower.tail")
  log.p <- .check_flag(log.p, "log.p")
  exact <- .check_flag(exact, "exact")
  a <- .recycle(list(p, mu, kappa))
  bad <- .bad_prob(a[[1L]], log.p)
  res <- .vmx_by_kappa(a[[3L]], function(i, kappa, g) {
    if (exact || is.null(g)) {
      pp <- a[[1L]][i]
      pp[bad[i]] <- NA
      return(a[[2L]][i] + .vmx_quantile(pp, kappa, g, lower.tail, log.p))
    }
    .vm_quantile(a[[1L]][i], a[[2L]][i], g, lower.tail, log.p)
  }, many = exact)
  res[bad] <- NaN
  .finish(res, a)
}

#' @rdname vonmises
#' @export
rvm <- function(n, mu = 0, kappa = 1) {
  n <- .check_count(n)
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  a <- .recycle_to(list(mu, kappa), n)
  if (is.null(a)) {
    return(.na_result(n))
  }
  res <- .grid_draw(
    n, a, kappa,
    draw = function(n, mu, g) .Call("Ormat_C_rvm", n, mu, g$angle, g$logit, PACKAGE = "Ormathic"),
    quantile = function(u, mu, g) .Call("Ormat_C_qvm", u, mu, g$angle, g$logit, PACKAGE = "Ormathic"),
    exact = function(u, mu, kappa) qvm(u, mu, kappa)
  )
  .finish(res, a)
}
