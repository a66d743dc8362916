# Distribution functions, quantiles and random values of the cardioid and wrapped Cauchy laws:
# the closed forms are compiled (src/circular_pqr.cpp, entry points in
# src/cardioid_wrappedcauchy.cpp), one .Call per vector, the parameters recycled there. Each
# element with an argument out of range is NaN there; .finish gives the warning and restores NA.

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
                       quote(.Call("Ormat_C_pcardioid", a[[1L]], a[[2L]], a[[3L]], lower.tail, log.p,
                                   PACKAGE = "Ormathic")))

#' @rdname circular_pqr
#' @export
qcardioid <- .law_fn("p", "rho", 0, ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                       quote(.Call("Ormat_C_qcardioid", a[[1L]], a[[2L]], a[[3L]], lower.tail, log.p,
                                   PACKAGE = "Ormathic")))

#' @rdname circular_pqr
#' @export
rcardioid <- .law_r("rho", 0, ".check_angle", quote(.Call("Ormat_C_rcardioid", n, mu, rho, PACKAGE = "Ormathic")))

#' @rdname circular_pqr
#' @export
pwrappedcauchy <- .law_fn("q", "rho", quote(exp(-1)), ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                            quote(.Call("Ormat_C_pwrappedcauchy", a[[1L]], a[[2L]], a[[3L]], lower.tail,
                                       log.p, PACKAGE = "Ormathic")))

#' @rdname circular_pqr
#' @export
qwrappedcauchy <- .law_fn("p", "rho", quote(exp(-1)), ".check_angle", list(lower.tail = TRUE, log.p = FALSE),
                            quote(.Call("Ormat_C_qwrappedcauchy", a[[1L]], a[[2L]], a[[3L]], lower.tail,
                                       log.p, PACKAGE = "Ormathic")))

#' @rdname circular_pqr
#' @export
rwrappedcauchy <- .law_r("rho", quote(exp(-1)), ".check_angle", quote(.Call("Ormat_C_rwrappedcauchy", n, mu, rho, PACKAGE = "Ormathic")))
