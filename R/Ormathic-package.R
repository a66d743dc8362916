#' Ormathic: exact and fast circular statistics
#'
#' Circular (angular) statistics with compiled numerics. Angles are in radians, or
#' `"circular"` objects (see Conventions).
#'
#' @section Distributions:
#' * The von Mises law, with density
#'   \eqn{f(\theta) = \exp(\kappa\cos(\theta - \mu)) / (2\pi I_0(\kappa))}{f(theta) =
#'   exp(kappa cos(theta - mu)) / (2 pi I0(kappa))}:
#'   [dvm()], [pvm()], [qvm()], [rvm()].
#' * The lavm law, a von Mises law whose location is shifted on the tangent-half-angle scale:
#'   [dlavm()], [plavm()], [qlavm()], [rlavm()].
#' * The cardioid and wrapped Cauchy densities: [dcardioid()], [dwrappedcauchy()].
#'
#' The distribution functions, quantiles and random values of the von Mises and lavm laws are
#' anchored on a table of the centred von Mises distribution function that is computed once per
#' concentration and cached; by default distribution functions and quantiles are exact to double
#' precision (`exact = FALSE` gives the table's interpolation alone).
#'
#' @section Penalised-complexity priors:
#' Priors for the concentration parameter of a circular law in the sense of Simpson et al.
#' (2017): the distance of a model from a simpler base model, the square root of the
#' Kullback-Leibler divergence (or, for [dpc_vminf()], of the circular variance), is given an
#' exponential law with rate \eqn{\lambda}.
#' * von Mises concentration, base \eqn{\kappa = 0}: [dpc_vm0()] and friends, with the rate from
#'   [pc_lambda_vm0()];
#' * von Mises concentration, base \eqn{\kappa = \infty}: [dpc_vminf()] and friends, with the
#'   rate from [pc_lambda_vminf()];
#' * cardioid \eqn{\rho}, base \eqn{\rho = 0}: [dpc_card0()]; base \eqn{\rho = 1/2}: [dpc_card()];
#' * wrapped Cauchy \eqn{\rho}, base \eqn{\rho = 0}: [dpc_wc()].
#'
#' @section Latent Gaussian models:
#' The shared library exports a log-likelihood routine for the lavm model that a host
#' latent-Gaussian-model engine can load by name; [lavm_engine()] tells where it is and
#' [lavm_settings()] builds its settings.
#'
#' @section Bessel functions:
#' [bessel_i()] evaluates the modified Bessel function of the first kind \eqn{I_\nu(x)} of any
#' non-negative order, optionally exponentially scaled.
#'
#' @section Conventions:
#' The d/p/q functions recycle their numeric arguments to the longest length, as [stats::dnorm()]
#' does; a zero-length argument gives a zero-length result. NA inputs give NA and NaN inputs NaN,
#' silently. Invalid parameter values give NaN with the warning "NaNs produced".
#'
#' Angles are plain radians, counter-clockwise from east, or objects of class `"circular"`
#' (package circular, not imported), read through their units, zero and rotation. Angles that
#' come out (quantiles and draws for a `"circular"` `mu`, [circ_mean()], a fit's direction and
#' fitted values) are `"circular"` objects in the same frame, as circular returns them; fits
#' and tests print `mu` in that frame. Fits and tests handle missing values as [stats::lm()]
#' does (`na.action`); the summaries take `na.rm` as [mean()] does. The lavm law is anchored at
#' the angle 0 (see [dlavm()]).
#'
#' @references
#' Simpson, D., Rue, H., Riebler, A., Martins, T. G. and Sørbye, S. H. (2017). Penalising model
#' component complexity: a principled, practical approach to constructing priors. *Statistical
#' Science* 32(1), 1--28.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley.
#'
#' @keywords internal
#' @useDynLib Ormathic, .registration = TRUE
"_PACKAGE"
