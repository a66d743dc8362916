# The lavm law: theta = 2 atan(tan(phi/2) + mu) for phi von Mises with location 0, a law of the
# von Mises family (drivers in R/vonmises.R). Its distribution function is F(phi) with
# phi = 2 atan(tan(theta/2) - mu), the centred law's, read exactly or off the table.
#
# Upper tails: 1 - F(phi) = F(-phi), and -phi is what the compiled routine computes from -theta
# and -mu (tan and atan are odd), so P[Theta > theta] is the lower tail at (-theta, -mu), exact to
# the last bit of phi. Quantiles of the upper tail follow the same way: the upper-tail quantile at
# (p, mu) is minus the lower-tail quantile at (p, -mu).
.lavm_law <- list(
  lavm = TRUE,
  uncentre = function(phi, mu) {
    t <- atan(tan(phi * 0.5) + mu)
    t + t
  },
  p_table = function(q, mu, g, lower.tail, log.p, wrap) {
    sgn <- if (lower.tail) 1 else -1
    .Call("Ormat_C_plavm", sgn * q, sgn * mu, log.p, g$angle, g$logit, PACKAGE = "Ormathic")
  },
  q_table = function(p, mu, g, lower) {
    if (lower) {
      .Call("Ormat_C_qlavm", p, mu, g$angle, g$logit, PACKAGE = "Ormathic")
    } else {
      -.Call("Ormat_C_qlavm", p, -mu, g$angle, g$logit, PACKAGE = "Ormathic")
    }
  },
  draw = function(n, mu, g, guide) {
    .Call("Ormat_C_rlavm_table", n, mu, g$angle, g$logit, guide, PACKAGE = "Ormathic")
  },
  draw_exact = function(n, mu, kappa) .Call("Ormat_C_rlavm_rejection", n, mu, kappa, PACKAGE = "Ormathic")
)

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
#' **The law is anchored at the angle 0.** Unlike the von Mises, wrapped Cauchy and cardioid
#' laws, whose location is a rotation, lavm's `mu` acts on \eqn{\tan(\theta/2)}{tan(theta/2)},
#' so the family is not closed under rotation: where \eqn{\theta = 0}{theta = 0} lies (the
#' package's zero, east and counter-clockwise, whatever the zero of a `"circular"` object)
#' decides which shapes it has. Rotating a sample changes its lavm fit and log-likelihood
#' ([circ_fit()] says so when it fits lavm), and an AIC comparison with the rotation-invariant
#' laws holds only in the frame the angles are given in. `mu` is no angle: it is read as a
#' plain number even when `x` or `q` is a `"circular"` object, and `qlavm` and `rlavm` return
#' plain radians.
#'
#' The density is the von Mises density at \eqn{\phi = 2\arctan(\tan(\theta/2) - \mu)}{phi =
#' 2 atan(tan(theta/2) - mu)} times the Jacobian
#' \eqn{(1 + t^2)/(1 + (t - \mu)^2)}{(1 + t^2)/(1 + (t - mu)^2)}. The distribution function is
#' that of \eqn{\phi}{phi}, the von Mises distribution function of [pvm()] (exact by default,
#' with the accuracy stated there; `exact = FALSE` reads the cached table alone, see
#' [vm_grid()]); it is \eqn{2\pi}{2 pi}-periodic in \eqn{\theta}{theta}, with the circle cut
#' at \eqn{\pm\pi}{+-pi} where [pvm()] cuts it (the angle \eqn{\pi}{pi} is the lower end).
#' The angle \eqn{\phi}{phi} is formed in double precision; where the
#' map is steep (near the mode for \eqn{\mu \ne 0}{mu != 0}, about \eqn{\sqrt\kappa}{sqrt(kappa)}
#' times) its rounding is what limits the relative accuracy. Quantiles lie in
#' \eqn{[-\pi, \pi]}; the probabilities 0 and 1 give \eqn{-\pi} and \eqn{\pi} (with
#' `exact = FALSE` they are read as \eqn{10^{-15}} and \eqn{1 - 10^{-15}}).
#'
#' Upper tails (`lower.tail = FALSE`) and log probabilities are computed from the reflected side,
#' \eqn{1 - F(\phi) = F(-\phi)}{1 - F(phi) = F(-phi)}, never as \eqn{1 - p}.
#'
#' `kappa` may be a vector, served as in [pvm()] (one table per distinct value, none for many
#' distinct values). With a single `kappa` (or a vector of equal values), `rlavm` draws with the
#' compiled generator reading the table, one uniform per value; with distinct values, with Best
#' and Fisher's exact rejection sampler for the von Mises angle.
#'
#' @inheritParams vonmises
#' @param mu Shift on the tangent-half-angle scale, any finite number.
#'
#' @return `dlavm` gives the density, `plavm` the distribution function, `qlavm` the quantile
#'   function and `rlavm` random values: a double vector the length of the longest argument (zero
#'   if any has length zero), or `n` for `rlavm`. NA inputs give NA and NaN inputs NaN; a `kappa`
#'   that is negative or infinite, a probability outside \eqn{[0, 1]} or an infinite angle gives
#'   NaN with a warning. The d, p and q functions keep the attributes
#'   (names, dim, ...) of the first argument of the result's length, as [dnorm()] does; the r
#'   functions return plain vectors.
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
dlavm <- .law_density("Ormat_C_dlavm_recycled", "kappa", 1, ".check_numeric")

#' @rdname lavm
#' @export
plavm <- .law_fn("q", "kappa", 1, ".check_numeric", list(lower.tail = TRUE, log.p = FALSE, exact = TRUE),
                 quote(.vm_family_p(.lavm_law, a, lower.tail, log.p, exact)))

#' @rdname lavm
#' @export
qlavm <- .law_fn("p", "kappa", 1, ".check_numeric", list(lower.tail = TRUE, log.p = FALSE, exact = TRUE),
                 quote(.vm_family_q(.lavm_law, a, lower.tail, log.p, exact)))

#' @rdname lavm
#' @export
rlavm <- .law_r("kappa", 1, ".check_numeric", quote(.vm_family_r(.lavm_law, n, mu, kappa)))
