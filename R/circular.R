# The densities of the package's laws (here and dvm, dlavm), from the template of .law_fn: one
# .Call of the law's internal routine for the whole vector, which recycles x, mu and the
# parameter itself (a scalar is passed as a length-1 vector, never copied) and answers a
# parameter outside its range with NaN; the generated function holds a literal .Call of its
# own routine (see .routine_call()).
.law_density <- function(routine, par, default, mu_check) {
  call <- .routine_call(routine, quote(a[[1L]]), quote(a[[2L]]), quote(a[[3L]]), quote(log))
  .law_fn("x", par, default, mu_check, list(log = FALSE), call)
}

#' The cardioid distribution
#'
#' Density of the cardioid distribution on the circle with location `mu` and parameter `rho`.
#'
#' The density is
#' \deqn{f(\theta) = \frac{1 + 2\rho\cos(\theta - \mu)}{2\pi}, \qquad 0 \le \rho \le 1/2.}{
#' f(theta) = (1 + 2 rho cos(theta - mu)) / (2 pi),   0 <= rho <= 1/2.}
#' It is evaluated as \eqn{(4\rho\cos^2(d/2) + 1 - 2\rho)/(2\pi)}{(4 rho cos(d/2)^2 + 1 - 2 rho)/(2 pi)},
#' with \eqn{d} the difference \eqn{\theta - \mu} reduced to \eqn{[-\pi, \pi]}, which keeps full
#' relative accuracy near the zero of the density at \eqn{\rho = 1/2}. `rho = 0` is the uniform
#' law.
#'
#' Angles (`x`, `mu`) may be objects of class `"circular"` of the package circular (units
#' radians, degrees or hours, with their zero and rotation); they are read as plain radians
#' counter-clockwise from the positive x axis, and the result is a plain density. The default
#' `rho` is that of circular's function of the same name, and the densities agree with
#' circular's; the distribution functions and generators of the shared names do not all agree
#' (see [pcardioid()]).
#'
#' @param x Vector of angles in radians, or an object of class `"circular"` (see Details).
#' @param mu Location (radians, or an object of class `"circular"`).
#' @param rho Concentration parameter, in \eqn{[0, 1/2]} for the cardioid and \eqn{[0, 1]} for
#'   the wrapped Cauchy law.
#' @param log Logical; if `TRUE` the log density is returned.
#'
#' @return A double vector, the length of the longest argument (zero if any argument has length
#'   zero), with the attributes (names, dim, ...) of the first argument of that length, as
#'   [dnorm()] keeps them. NA in any argument gives NA, NaN gives NaN; infinite arguments and
#'   `rho` outside its range give NaN with a warning.
#'
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#'
#' @seealso [dpc_card0()], [dpc_card()] for priors on `rho`; [dwrappedcauchy()].
#' @examples
#' dcardioid(c(-pi, 0, pi / 2, pi), mu = 0, rho = 0.25)
#' dcardioid(0, rho = 0.5, log = TRUE)          # log(1 / pi)
#' integrate(dcardioid, -pi, pi, mu = 1, rho = 0.4)$value
#' @export
dcardioid <- .law_density("Ormat_C_dcardioid_recycled", "rho", 0, ".check_angle")

#' The wrapped Cauchy distribution
#'
#' Density of the wrapped Cauchy distribution on the circle with location `mu` and parameter
#' `rho`.
#'
#' The density is
#' \deqn{f(\theta) = \frac{1 - \rho^2}{2\pi\,(1 + \rho^2 - 2\rho\cos(\theta - \mu))}, \qquad 0 \le \rho \le 1,}{
#' f(theta) = (1 - rho^2) / (2 pi (1 + rho^2 - 2 rho cos(theta - mu))),   0 <= rho <= 1,}
#' evaluated with the denominator written as
#' \eqn{(1 - \rho)^2 + 4\rho\sin^2(d/2)}{(1 - rho)^2 + 4 rho sin(d/2)^2}, \eqn{d} the difference
#' \eqn{\theta - \mu} reduced to \eqn{[-\pi, \pi]}. `rho = 0` is the uniform law; `rho = 1` is
#' the point mass at `mu`, whose density is returned as `Inf` at `mu` and 0 elsewhere. Angles
#' as for [dcardioid()]; the default `rho = exp(-1)` is circular's.
#'
#' @inheritParams dcardioid
#' @inherit dcardioid return
#'
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#'
#' @seealso [dpc_wc()] for a prior on `rho`; [dcardioid()].
#' @examples
#' dwrappedcauchy(c(-pi, 0, pi / 2, pi), mu = 0, rho = 0.7)
#' dwrappedcauchy(1, mu = 1, rho = 0.9, log = TRUE)
#' integrate(dwrappedcauchy, -pi, pi, mu = 1, rho = 0.5)$value
#' @export
dwrappedcauchy <- .law_density("Ormat_C_dwrappedcauchy_recycled", "rho", quote(exp(-1)), ".check_angle")
