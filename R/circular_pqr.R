# Distribution functions, quantiles and random values of the cardioid and wrapped Cauchy laws,
# from their closed forms. Both laws are symmetric about mu, so with d = theta - mu reduced to
# [-pi, pi) (exactly, R/angles.R), the upper tail is the lower tail at -d: only L(d) = P[D <= d]
# is evaluated, and always from the side of the cut -pi when d <= 0, where it is small, through
# e = pi + d formed in double-double. Nothing is computed as 1 - p.

# e - sin(e) for e >= 0 without cancellation near 0.
.e_minus_sin <- function(e) {
  out <- e - sin(e)
  small <- !is.na(e) & e < 1
  if (any(small)) {
    x <- e[small]
    x2 <- x * x
    # e^3 sum_k (-1)^k e^(2k) / (2k + 3)!, to k = 9 (below 1e-19 relative for e < 1).
    acc <- 0
    for (k in 9:0) {
      acc <- 1 / factorial(2 * k + 3) - x2 * acc
    }
    out[small] <- x * x2 * acc
  }
  out
}

# Lower-tail probability L(d) of a centred law at d = hi + lo in [-pi, pi], from its form
# below 0, below(e, d, rho) with e = pi + d the distance from the cut (where L is small), and its
# form above, above(d, rho). NA in gives NaN.
.lower_by_side <- function(hi, lo, rho, below, above) {
  out <- numeric(length(hi))
  neg <- !is.na(hi) & hi <= 0
  pos <- !is.na(hi) & !neg
  if (any(neg)) {
    out[neg] <- below(.from_cut(hi[neg], lo[neg]), hi[neg] + lo[neg], rho[neg])
  }
  if (any(pos)) {
    out[pos] <- above(hi[pos] + lo[pos], rho[pos])
  }
  out[is.na(hi)] <- NaN
  out
}

# The cardioid: L = ((1 - 2 rho) e + 2 rho (e - sin e)) / (2 pi) below 0.
.card_lower <- function(hi, lo, rho) {
  .lower_by_side(hi, lo, rho,
                 function(e, d, r) ((1 - 2 * r) * e + 2 * r * .e_minus_sin(e)) / .two_pi,
                 function(d, r) 0.5 + d / .two_pi + r * sin(d) / .pi_d)
}

# The wrapped Cauchy law: L = atan(tan(e/2) (1 - rho)/(1 + rho)) / pi below 0, 1 - L(-d) above.
.wc_lower <- function(hi, lo, rho) {
  .lower_by_side(hi, lo, rho,
                 function(e, d, r) atan2((1 - r) * sin(e / 2), (1 + r) * sin(-d / 2)) / .pi_d,
                 function(d, r) 0.5 + atan2((1 + r) * sin(d / 2), (1 - r) * cos(d / 2)) / .pi_d)
}

# Probability of each tail as asked (plain or log), from the lower-tail function `lower`.
# The point mass of the wrapped Cauchy law at rho = 1 belongs to the lower tail at d = 0.
.circ_p <- function(q, mu, rho, lower, lower.tail, log.p, atom = FALSE) {
  d <- .angle_diff(q, mu)
  sgn <- if (lower.tail) 1 else -1
  hi <- sgn * d$hi
  lo <- sgn * d$lo
  p <- lower(hi, lo, rho)
  if (atom && lower.tail) {
    at <- !is.na(hi) & hi == 0 & lo == 0 & !is.na(rho) & rho == 1
    p[at] <- 1
  }
  if (log.p) {
    # Above 1/2 the complement, the other tail at -d, is small and exact: log1p of it.
    big <- !is.na(p) & p > 0.5
    lp <- log(p)
    if (any(big)) {
      comp <- lower(-hi[big], -lo[big], rho[big])
      if (atom && !lower.tail) {
        at <- hi[big] == 0 & lo[big] == 0 & rho[big] == 1
        comp[at] <- 1
      }
      lp[big] <- log1p(-comp)
    }
    p <- lp
  }
  p
}

# The probability requested, as the lower-tail probability s of the smaller side and the side:
# the quantile is mu + d with d = e - pi (side -1) or pi - e (side +1), L(e - pi) = s <= 1/2.
.circ_side <- function(p, lower.tail, log.p) {
  if (log.p) {
    far <- !is.na(p) & p > -.log_2
    s <- exp(p)
    s[far] <- -expm1(p[far])
  } else {
    far <- !is.na(p) & p > 0.5
    s <- p
    s[far] <- 1 - p[far]              # exact: Sterbenz
  }
  side <- ifelse(far, 1, -1)
  if (!lower.tail) {
    side <- -side
  }
  list(s = s, side = side)
}

# mu + d from e in [0, pi] and the side, d = (e - pi) - pi_lo or its negative.
.circ_from_e <- function(mu, e, side) {
  d <- (e - .pi_d) - .pi_lo
  mu + ifelse(side < 0, d, -d)
}

# The centred cardioid quantile with L(d) = s <= 1/2, placed at mu on the given side. Where
# |d| >= pi/2 (s <= 1/4 - rho/pi) it is found as e = pi + d, G(e) = ((1 - 2 rho) e +
# 2 rho (e - sin e))/(2 pi) = s, by Newton steps from above (G is increasing and convex, the
# start is an upper bound); otherwise as t = -d, H(t) = (t + 2 rho sin t)/(2 pi) = 1/2 - s, by
# Newton steps from below (H is increasing and concave there, the start a lower bound). Both
# sequences are monotone; they stop when a step no longer moves.
.card_quantile <- function(mu, s, side, rho) {
  out <- numeric(length(s))
  cut <- s <= 0.25 - rho / .pi_d
  if (any(cut)) {
    ss <- s[cut]
    r <- rho[cut]
    e <- pmin(2 * .pi_d * ss / (1 - 2 * r), (12 * .pi_d * ss / r)^(1 / 3), .pi_d)
    active <- ss > 0 & r > 0
    for (it in seq_len(200L)) {
      if (!any(active)) {
        break
      }
      ea <- e[active]
      ra <- r[active]
      g <- ((1 - 2 * ra) * ea + 2 * ra * .e_minus_sin(ea)) / .two_pi - ss[active]
      h <- sin(ea / 2)
      en <- ea - g / ((2 * h * h + (1 - 2 * ra) * cos(ea)) / .two_pi)
      moved <- en < ea
      e[active][moved] <- en[moved]
      active[active] <- moved & (ea - en) > 1e-17 * ea
    }
    e[ss <= 0] <- 0
    out[cut] <- .circ_from_e(mu[cut], e, side[cut])
  }
  mid <- !cut
  if (any(mid)) {
    w <- 0.5 - s[mid]
    r <- rho[mid]
    t <- 2 * .pi_d * w / (1 + 2 * r)
    active <- w > 0
    for (it in seq_len(200L)) {
      if (!any(active)) {
        break
      }
      ta <- t[active]
      ra <- r[active]
      hv <- (ta + 2 * ra * sin(ta)) / .two_pi - w[active]
      tn <- ta - hv / ((1 + 2 * ra * cos(ta)) / .two_pi)
      moved <- tn > ta
      t[active][moved] <- tn[moved]
      active[active] <- moved & (tn - ta) > 1e-17 * ta
    }
    out[mid] <- mu[mid] + ifelse(side[mid] < 0, -t, t)
  }
  out
}

# The centred wrapped Cauchy quantile with L(d) = s <= 1/2, placed at mu on the given side:
# tan(e/2) = tan(pi s) (1 + rho)/(1 - rho) with e = pi + d where |d| >= pi/2 (accurate near the
# cut), and |d| = 2 atan(cot(pi s) (1 - rho)/(1 + rho)) otherwise (accurate near 0), cot(pi s)
# formed from the exact 1/2 - s when s >= 1/4.
.wc_quantile <- function(mu, s, side, rho) {
  ratio <- (1 - rho) / (1 + rho)
  out <- numeric(length(s))
  ts <- tan(.pi_d * s)
  cut <- s <= 0.25 & ts <= ratio
  if (any(cut)) {
    e <- 2 * atan(ts[cut] / ratio[cut])
    e[ts[cut] == 0] <- 0
    out[cut] <- .circ_from_e(mu[cut], e, side[cut])
  }
  mid <- !cut
  if (any(mid)) {
    sm <- s[mid]
    cot <- ifelse(sm >= 0.25, tan(.pi_d * (0.5 - sm)), 1 / ts[mid])
    a <- 2 * atan(cot * ratio[mid])
    out[mid] <- mu[mid] + ifelse(side[mid] < 0, -a, a)
  }
  # The point mass at rho = 1: every probability in (0, 1) is at mu.
  point <- rho == 1 & s > 0
  out[point] <- mu[point]
  out
}

# Elements with a parameter outside its range, an infinite angle or a probability outside
# [0, 1] become NaN (NA inputs are restored by .finish).
.circ_bad <- function(rho, rho_max, angle = NULL, prob = NULL, log.p = FALSE) {
  bad <- !is.na(rho) & (rho < 0 | rho > rho_max)
  if (!is.null(angle)) {
    bad <- bad | (!is.na(angle) & !is.finite(angle))
  }
  if (!is.null(prob)) {
    bad <- bad | .bad_prob(prob, log.p)
  }
  bad
}

# The drivers of the two laws, one per arity, for checked arguments a = list(q or p, mu, rho)
# (or list(mu, rho) for r): `lower` is the law's lower-tail kernel, `quantile` its quantile
# kernel, rho_max the end of rho's range; `atom` marks the wrapped Cauchy point mass at rho = 1.
.circ_law_p <- function(a, lower, rho_max, lower.tail, log.p, atom = FALSE) {
  .vcall(.common_length(a), a, function(a) {
    bad <- .circ_bad(a[[3L]], rho_max, angle = a[[1L]] - a[[2L]])
    r <- a[[3L]]
    r[bad] <- NA
    res <- .circ_p(a[[1L]], a[[2L]], r, lower, lower.tail, log.p, atom)
    res[bad] <- NaN
    res
  })
}

.circ_law_q <- function(a, quantile, rho_max, lower.tail, log.p) {
  .vcall(.common_length(a), a, function(a) {
    .circ_q(a[[1L]], a[[2L]], a[[3L]], quantile, rho_max, lower.tail, log.p, prob = a[[1L]])
  })
}

# One uniform per value, drawn chunk by chunk in index order: the stream of runif(n).
.circ_law_r <- function(n, a, quantile, rho_max) {
  .vcall(n, a, function(a) {
    u <- stats::runif(length(a[[1L]]))
    .circ_q(u, a[[1L]], a[[2L]], quantile, rho_max, TRUE, FALSE)
  })
}

.circ_q <- function(p, mu, rho, quantile, rho_max, lower.tail, log.p, prob = NULL) {
  bad <- .circ_bad(rho, rho_max, angle = mu, prob = prob, log.p = log.p)
  ok <- !bad & !is.na(p) & !is.na(mu) & !is.na(rho)
  res <- rep_len(NaN, length(p))
  if (any(ok)) {
    sd <- .circ_side(p[ok], lower.tail, log.p)
    res[ok] <- quantile(mu[ok], sd$s, sd$side, rho[ok])
  }
  res
}

#' Distribution function, quantiles and random values of the cardioid and wrapped Cauchy laws
#'
#' Distribution functions, quantile functions and random generation for the cardioid law
#' (density [dcardioid()]) and the wrapped Cauchy law (density [dwrappedcauchy()]) with location
#' `mu` and parameter `rho`.
#'
#' As for [pvm()], the distribution function is that of \eqn{\theta - \mu}{theta - mu} on
#' \eqn{[-\pi, \pi)}, so \eqn{F(\mu - \pi) = 0}{F(mu - pi) = 0}; the difference is formed and
#' reduced to that interval exactly (in double-double arithmetic, by the exact \eqn{2\pi}{2 pi}),
#' so nothing rounds through \eqn{\pi}{pi}. The cut of the circle is where [pvm()] puts it: a difference that
#' rounds to \eqn{\pi}{pi} is the lower end, \eqn{F(\mu + \pi) = F(\mu - \pi)}{F(mu + pi) = F(mu - pi)}. Closed forms, with \eqn{d}{d} the reduced difference
#' and \eqn{e = \pi + d}{e = pi + d}:
#' \deqn{F_{card}(d) = \frac{(1 - 2\rho)e + 2\rho(e - \sin e)}{2\pi}, \qquad
#'   F_{wc}(d) = \frac{1}{\pi}\arctan\left(\frac{1 - \rho}{1 + \rho}\tan\frac{e}{2}\right)
#'   \quad (d \le 0),}{F_card(d) = ((1 - 2 rho) e + 2 rho (e - sin e)) / (2 pi),
#'   F_wc(d) = atan((1 - rho)/(1 + rho) tan(e/2)) / pi  (d <= 0),}
#' and, both laws being symmetric, \eqn{1 - F(d) = F(-d)}{1 - F(d) = F(-d)}: upper tails and
#' log probabilities are computed from the small side, never as \eqn{1 - p}{1 - p}, and keep
#' their relative accuracy (about \eqn{10^{-15}}{1e-15}) down to the smallest probabilities.
#'
#' Quantiles lie in \eqn{[\mu - \pi, \mu + \pi]}{[mu - pi, mu + pi]}; probabilities 0 and 1 give
#' \eqn{\mu - \pi}{mu - pi} and \eqn{\mu + \pi}{mu + pi}. The wrapped Cauchy quantile is closed;
#' the cardioid quantile takes a few safeguarded Newton steps. Random values invert one uniform
#' draw each (`runif(n)`), so they follow R's random-number stream. For the wrapped Cauchy law
#' with `rho = 1` (the point mass at `mu`), \eqn{F}{F} jumps from 0 to 1 at `mu`, and every
#' quantile of a probability in \eqn{(0, 1)}{(0, 1)} is `mu`.
#'
#' The defaults are those of the package circular (`rho = 0` for the cardioid, `rho = exp(-1)`
#' for the wrapped Cauchy law). circular has generators of the same names, which return
#' `"circular"` objects on \eqn{[0, 2\pi)}{[0, 2 pi)}; these return plain radians on
#' \eqn{[\mu - \pi, \mu + \pi)}{[mu - pi, mu + pi)}, the range the distribution functions here
#' measure, so a script that tests circular's draws against `pcardioid` (say with `ks.test`)
#' depends on which package was attached last: write `Ormathic::rcardioid` where both are.
#'
#' When `mu` is an object of class `"circular"`, quantiles and random values come back as
#' `"circular"` objects in `mu`'s units, template, zero, rotation and modulo (as circular's own
#' functions return them); with a plain `mu` they are plain radians.
#'
#' @param q Vector of angles in radians (or an object of class `"circular"`).
#' @param p Vector of probabilities.
#' @param n Number of values; if `length(n) > 1`, the length is taken to be the number required.
#' @param mu Location (radians, or an object of class `"circular"`).
#' @param rho Parameter, in \eqn{[0, 1/2]} for the cardioid law and \eqn{[0, 1]} for the wrapped
#'   Cauchy law.
#' @param lower.tail Logical; if `TRUE` (default) probabilities are \eqn{P[\Theta \le \theta]}{P[Theta <= theta]},
#'   otherwise \eqn{P[\Theta > \theta]}{P[Theta > theta]}.
#' @param log.p Logical; if `TRUE`, probabilities are given as logs.
#'
#' @return A double vector (for quantiles and random values, plain radians, or a `"circular"`
#'   object when `mu` is one), the length of the
#'   longest argument (zero if any has length zero), or `n` for the `r` functions. NA inputs give
#'   NA and NaN inputs NaN; `rho` outside its range, an infinite angle or a probability outside
#'   \eqn{[0, 1]} gives NaN with a warning. The p and q functions keep the attributes
#'   (names, dim, ...) of the first argument of the result's length, as [dnorm()] does; the r
#'   functions return plain vectors (or `"circular"` objects, as above).
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#' @seealso [dcardioid()], [dwrappedcauchy()], [pvm()], [circ_fit()].
#' @examples
#' pcardioid(c(-pi, 0, 1), rho = 0.3)
#' qcardioid(pcardioid(1, mu = 0.5, rho = 0.4), mu = 0.5, rho = 0.4)
#' pwrappedcauchy(-3, rho = 0.99)                      # small, to full relative accuracy
#' pwrappedcauchy(3, rho = 0.99, lower.tail = FALSE)   # the same by symmetry
#' qwrappedcauchy(0.9, mu = 1, rho = 0.5)
#' set.seed(1)
#' rcardioid(3, mu = 1, rho = 0.25)
#' rwrappedcauchy(3, mu = 1)
#' @name circular_pqr
NULL

#' @rdname circular_pqr
#' @export
pcardioid <- .law_fn("q", "rho", 0, ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                       quote(.circ_law_p(a, .card_lower, 0.5, lower.tail, log.p)))

#' @rdname circular_pqr
#' @export
qcardioid <- .law_fn("p", "rho", 0, ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                       quote(.circ_law_q(a, .card_quantile, 0.5, lower.tail, log.p)))

#' @rdname circular_pqr
#' @export
rcardioid <- .law_r("rho", 0, ".check_angle", quote(.circ_law_r(n, a, .card_quantile, 0.5)))

#' @rdname circular_pqr
#' @export
pwrappedcauchy <- .law_fn("q", "rho", quote(exp(-1)), ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                            quote(.circ_law_p(a, .wc_lower, 1, lower.tail, log.p, atom = TRUE)))

#' @rdname circular_pqr
#' @export
qwrappedcauchy <- .law_fn("p", "rho", quote(exp(-1)), ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                            quote(.circ_law_q(a, .wc_quantile, 1, lower.tail, log.p)))

#' @rdname circular_pqr
#' @export
rwrappedcauchy <- .law_r("rho", quote(exp(-1)), ".check_angle", quote(.circ_law_r(n, a, .wc_quantile, 1)))
