# The lavm law: theta = 2 atan(tan(phi/2) + mu) for phi von Mises with location 0. Its
# distribution function is F(phi) with phi = 2 atan(tan(theta/2) - mu), read off the table of the
# centred von Mises law (see grid.R).
#
# Upper tails: 1 - F(phi) = F(-phi), and -phi is what the compiled routine computes from -theta
# and -mu (tan and atan are odd), so P[Theta > theta] is the lower tail at (-theta, -mu), exact to
# the last bit of phi. Quantiles of the upper tail follow the same way: the upper-tail quantile at
# (p, mu) is minus the lower-tail quantile at (p, -mu).

# Lower-tail quantiles at probabilities given as requested; a log probability above log(1/2)
# is passed as its complement on the other side.
.lavm_quantile <- function(p, mu, g, lower.tail, log.p) {
  q <- function(pp, mm, lower) {
    if (lower) {
      .Call("Ormat_C_qlavm", pp, mm, g$angle, g$logit, PACKAGE = "Ormathic")
    } else {
      -.Call("Ormat_C_qlavm", pp, -mm, g$angle, g$logit, PACKAGE = "Ormathic")
    }
  }
  if (!log.p) {
    return(q(p, mu, lower.tail))
  }
  far <- !is.na(p) & p > -log(2)
  # Below e^-700 the exponential would lose digits or underflow to 0 (which stands for the end
  # of the range): those log probabilities are located on the table directly.
  small <- !far & is.finite(p) & p < -700
  plain <- !far & !small
  out <- numeric(length(p))
  out[plain] <- q(exp(p[plain]), mu[plain], lower.tail)
  out[far] <- q(-expm1(p[far]), mu[far], !lower.tail)
  if (any(small)) {
    s <- if (lower.tail) 1 else -1
    a <- atan(tan(.grid_interp(p[small], g$logit, g$angle) * 0.5) + s * mu[small])
    out[small] <- s * (a + a)
  }
  out
}

#' The lavm distribution
#'
#' Density, distribution function, quantile function and random generation for the lavm
#' distribution on the circle: the law of
#' \deqn{\theta = 2\arctan(\tan(\phi/2) + \mu)}{theta = 2 atan(tan(phi/2) + mu)}
#' for \eqn{\phi}{phi} von Mises with location 0 and concentration `kappa`. On the line
#' \eqn{t = \tan(\theta/2)}{t = tan(theta/2)} it is the image of the centred von Mises law shifted
#' by \eqn{\mu}{mu}; on the circle it is asymmetric for \eqn{\mu \ne 0}{mu != 0}, and
#' \eqn{\mu = 0}{mu = 0} gives the von Mises law.
#'
#' The density is the von Mises density at \eqn{\phi = 2\arctan(\tan(\theta/2) - \mu)}{phi =
#' 2 atan(tan(theta/2) - mu)} times the Jacobian
#' \eqn{(1 + t^2)/(1 + (t - \mu)^2)}{(1 + t^2)/(1 + (t - mu)^2)}. The distribution function is
#' that of \eqn{\phi}{phi}, the von Mises distribution function of [pvm()] (exact by default,
#' with the accuracy stated there; `exact = FALSE` reads the cached table alone, see
#' [vm_grid()]); it is \eqn{2\pi}{2 pi}-periodic in \eqn{\theta}{theta}, with the circle cut
#' at \eqn{\pm\pi}{+-pi}. The angle \eqn{\phi}{phi} is formed in double precision; where the
#' map is steep (near the mode for \eqn{\mu \ne 0}{mu != 0}, about \eqn{\sqrt\kappa}{sqrt(kappa)}
#' times) its rounding is what limits the relative accuracy. Quantiles lie in
#' \eqn{[-\pi, \pi]}; the probabilities 0 and 1 give \eqn{-\pi} and \eqn{\pi} (with
#' `exact = FALSE` they are read as \eqn{10^{-15}} and \eqn{1 - 10^{-15}}).
#'
#' Upper tails (`lower.tail = FALSE`) and log probabilities are computed from the reflected side,
#' \eqn{1 - F(\phi) = F(-\phi)}{1 - F(phi) = F(-phi)}, never as \eqn{1 - p}.
#'
#' `kappa` may be a vector, served as in [pvm()] (one table per distinct value, none for many
#' distinct values). With a single `kappa`, `rlavm` draws with the compiled generator; with a
#' vector it inverts `runif(n)`, one uniform per value in index order, with the table's
#' quantiles for a few distinct `kappa`, with the exact quantiles of `qlavm` for many.
#'
#' @inheritParams vonmises
#' @param mu Shift on the tangent-half-angle scale, any finite number.
#'
#' @return `dlavm` gives the density, `plavm` the distribution function, `qlavm` the quantile
#'   function and `rlavm` random values: a double vector the length of the longest argument (zero
#'   if any has length zero), or `n` for `rlavm`. NA inputs give NA and NaN inputs NaN; a `kappa`
#'   that is negative or infinite, a probability outside \eqn{[0, 1]} or an infinite angle gives
#'   NaN with a warning.
#'
#' @seealso [dvm()], [vm_grid()], [lavm_engine()].
#' @examples
#' dlavm(c(-1, 0, 1), mu = 0.5, kappa = 2)
#' integrate(dlavm, -pi, pi, mu = 2, kappa = 3)$value
#' plavm(0, mu = c(-1, 0, 1), kappa = 2)
#' qlavm(plavm(0.4, mu = 1, kappa = 5), mu = 1, kappa = 5)
#' set.seed(1)
#' rlavm(5, mu = 1, kappa = c(1, 100))
#' @name lavm
NULL

#' @rdname lavm
#' @export
dlavm <- function(x, mu = 0, kappa = 1, log = FALSE) {
  like <- .attributes_of(list(x, mu, kappa))
  x <- .check_numeric(x, "x")
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  log <- .check_flag(log, "log")
  args <- list(x, mu, kappa)
  res <- if (any(.grid_bad_kappa(kappa))) {
    .vcall(.common_length(args), args, function(a) {
      r <- .Call("Ormat_C_dlavm", a[[1L]], a[[2L]], a[[3L]], log, PACKAGE = "Ormathic")
      r[.grid_bad_kappa(a[[3L]])] <- NaN
      r
    })
  } else {
    .vcall(.common_length(args), args, function(a)
      .Call("Ormat_C_dlavm", a[[1L]], a[[2L]], a[[3L]], log, PACKAGE = "Ormathic"))
  }
  .finish(res, args, like)
}

#' @rdname lavm
#' @export
plavm <- function(q, mu = 0, kappa = 1, lower.tail = TRUE, log.p = FALSE, exact = TRUE) {
  q <- .check_numeric(q, "q")
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  lower.tail <- .check_flag(lower.tail, "lower.tail")
  log.p <- .check_flag(log.p, "log.p")
  exact <- .check_flag(exact, "exact")
  a <- .recycle(list(q, mu, kappa))
  sgn <- if (lower.tail) 1 else -1
  res <- .vmx_by_kappa(a[[3L]], function(i, kappa, g) {
    if (exact || is.null(g)) {
      # The angle of the centred law, as the compiled routine forms it; the upper tail is the
      # lower tail of its negative.
      th <- a[[1L]][i]
      th[is.infinite(th)] <- NaN
      t <- atan(tan(th * 0.5) - a[[2L]][i])
      return(.vmx_cdf(t + t, kappa, g, lower.tail, log.p))
    }
    .Call("Ormat_C_plavm", sgn * a[[1L]][i], sgn * a[[2L]][i], log.p, g$angle, g$logit,
          PACKAGE = "Ormathic")
  }, many = exact)
  .finish(res, a)
}

#' @rdname lavm
#' @export
qlavm <- function(p, mu = 0, kappa = 1, lower.tail = TRUE, log.p = FALSE, exact = TRUE) {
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
      t <- atan(tan(.vmx_quantile(pp, kappa, g, lower.tail, log.p) * 0.5) + a[[2L]][i])
      return(t + t)
    }
    .lavm_quantile(a[[1L]][i], a[[2L]][i], g, lower.tail, log.p)
  }, many = exact)
  res[bad] <- NaN
  .finish(res, a)
}

#' @rdname lavm
#' @export
rlavm <- function(n, mu = 0, kappa = 1) {
  n <- .check_count(n)
  mu <- .check_numeric(mu, "mu")
  kappa <- .check_numeric(kappa, "kappa")
  a <- .recycle_to(list(mu, kappa), n)
  if (is.null(a)) {
    return(.na_result(n))
  }
  res <- .grid_draw(
    n, a, kappa,
    draw = function(n, mu, g) .Call("Ormat_C_rlavm", n, mu, g$angle, g$logit, PACKAGE = "Ormathic"),
    quantile = function(u, mu, g) .Call("Ormat_C_qlavm", u, mu, g$angle, g$logit, PACKAGE = "Ormathic"),
    exact = function(u, mu, kappa) qlavm(u, mu, kappa)
  )
  .finish(res, a)
}
