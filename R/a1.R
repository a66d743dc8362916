# A(kappa) = I1(kappa)/I0(kappa), the mean resultant length of the von Mises law, its derivative
# and its inverse, and the scaled Bessel functions I0e and I1e: the compiled kernels (src/a1.cpp,
# src/numerics.h), so that the PC prior rates (R/pc_priors.R) are the engine's own numbers. The
# R layer screens the user's arguments; these take plain doubles.

# exp(-|x|) I0(x) and exp(-|x|) I1(x).
.bessel_i0e <- function(x) .Call("Ormat_C_bessel_ie", as.double(x), 0L, PACKAGE = "Ormathic")
.bessel_i1e <- function(x) .Call("Ormat_C_bessel_ie", as.double(x), 1L, PACKAGE = "Ormathic")

# A(k), odd in k.
.mean_resultant <- function(k) .Call("Ormat_C_a1", as.double(k), PACKAGE = "Ormathic")

# dA/dk, accurate for every k (the standard error of kappa-hat needs it at large kappa, where
# 1 - A^2 - A/k cancels).
.a1_deriv <- function(kappa) .Call("Ormat_C_a1_deriv", as.double(kappa), PACKAGE = "Ormathic")

# The inverse on plain doubles in [0, 1] (NaN outside); r = 1 gives Inf.
.a1inv <- function(r) .Call("Ormat_C_a1inv", as.double(r), PACKAGE = "Ormathic")

#' Mean resultant length of the von Mises law and its inverse
#'
#' `A1(kappa)` is \eqn{A(\kappa) = I_1(\kappa)/I_0(\kappa)}{A(kappa) = I1(kappa)/I0(kappa)}, the
#' mean resultant length \eqn{E\cos(\theta - \mu)}{E cos(theta - mu)} of the von Mises law with
#' concentration \eqn{\kappa}{kappa}; `A1inv(r)` is the concentration whose mean resultant length
#' is `r`, which makes `A1inv(circ_rbar(x))` the maximum-likelihood estimate of \eqn{\kappa}{kappa}.
#'
#' `A1` is the ratio of the package's scaled Chebyshev series of \eqn{I_0}{I0} and \eqn{I_1}{I1}
#' (relative error about \eqn{10^{-16}}{1e-16}); `A1(Inf)` is 1.
#'
#' `A1inv` is exact to double precision (within \eqn{10^{-14}}{1e-14} relative over
#' \eqn{[10^{-300}, 1 - 10^{-16}]}{[1e-300, 1 - 1e-16]}): below \eqn{10^{-3}}{1e-3} it is the
#' series \eqn{2r + r^3 + 5r^5/6 + 19r^7/24}{2r + r^3 + 5r^5/6 + 19r^7/24}; below 1/2 Newton
#' steps on \eqn{A(\kappa) = r}{A(kappa) = r}; from 1/2 on Newton steps on the complement
#' \eqn{1 - A(\kappa) = 1 - r}{1 - A(kappa) = 1 - r}, evaluated without cancellation (trapezoidal
#' rule on its integral representation up to \eqn{\kappa = 25}{kappa = 25}, the asymptotic series
#' of \eqn{I_0}{I0} and \eqn{I_0 - I_1}{I0 - I1} beyond), so that
#' \eqn{\kappa \approx 1/(2(1 - r))}{kappa ~ 1/(2(1 - r))} keeps its digits as r approaches 1.
#' The closed-form approximation of Best and Fisher, used by other packages, errs by up to 1e-2
#' relative near r = 0.53 and is infinite at \eqn{r = 1 - 2^{-53}}{r = 1 - 2^-53}.
#'
#' @param kappa Vector of concentrations, \eqn{\ge 0}{>= 0} (`Inf` allowed).
#' @param r Vector of mean resultant lengths in \eqn{[0, 1]}.
#' @return A double vector of the length of the argument. NA gives NA and NaN gives NaN; a
#'   negative `kappa`, or an `r` outside \eqn{[0, 1]}, gives NaN with a warning. `A1inv(1)` is
#'   `Inf`, the limit (the estimate for a sample whose angles all coincide).
#' @references
#' Best, D. J. and Fisher, N. I. (1981). The bias of the maximum likelihood estimators of the
#' von Mises-Fisher concentration parameters. *Communications in Statistics - Simulation and
#' Computation* 10(5), 493--502.
#'
#' Abramowitz, M. and Stegun, I. A. (1964). *Handbook of Mathematical Functions*, 9.7.1 (the
#' asymptotic series of \eqn{I_\nu}{I_nu}).
#' @seealso [circ_fit()], [circ_rbar()], [dvm()].
#' @examples
#' A1(c(0, 1, 10, 1e6))
#' A1inv(c(0, 0.5, 0.9, 1 - 2^-53))
#' A1inv(A1(3))
#' @export
A1 <- function(kappa) {
  kappa <- .check_numeric(kappa, "kappa")
  out <- .mean_resultant(kappa)
  out[!is.na(kappa) & kappa < 0] <- NaN
  out[is.na(kappa)] <- kappa[is.na(kappa)]
  .nan_warn(out, list(kappa))
}

#' @rdname A1
#' @export
A1inv <- function(r) {
  r <- .check_numeric(r, "r")
  out <- .a1inv(r)
  out[is.na(r)] <- r[is.na(r)]
  .nan_warn(out, list(r))
}
