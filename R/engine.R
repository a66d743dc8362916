#' The lavm log-likelihood routine for latent Gaussian model engines
#'
#' `lavm_engine()` tells a host latent-Gaussian-model fitting engine where to find the compiled
#' lavm log-likelihood routine; `lavm_settings()` builds the named settings that the routine reads
#' from the host's data record.
#'
#' The lavm model has one observed angle \eqn{y} in \eqn{[-\pi, \pi]}{[-pi, pi]} per
#' observation, a linear predictor \eqn{\eta} from the host and one hyperparameter
#' \eqn{\theta = \log\kappa}{theta = log(kappa)} (clamped to \eqn{[-30, 30]}). The link carries
#' \eqn{y} by an increasing map, moved by \eqn{\eta}, onto an angle \eqn{\phi} that has the von
#' Mises law with mean 0 and concentration \eqn{\kappa}; the log-likelihood is
#' \eqn{\kappa\cos\phi - \log(2\pi I_0(\kappa)) + \log(d\phi/dy)}{kappa cos(phi) - log(2 pi
#' I0(kappa)) + log(dphi/dy)}. With \eqn{g = (y + \pi)/(2\pi)}{g = (y + pi) / (2 pi)}:
#' * `"tan"`: \eqn{\phi = 2\arctan(\tan(y/2) - \eta)}{phi = 2 atan(tan(y/2) - eta)}, the lavm law
#'   of [dlavm()] with location \eqn{\eta};
#' * `"logit"`: \eqn{\phi = 2\pi\,\mathrm{plogis}(\mathrm{qlogis}(g) - \eta) - \pi}{phi = 2 pi
#'   plogis(qlogis(g) - eta) - pi};
#' * `"probit"`: \eqn{\phi = 2\pi\,\Phi(\Phi^{-1}(g) - \eta) - \pi}{phi = 2 pi pnorm(qnorm(g) -
#'   eta) - pi}.
#'
#' The prior on \eqn{\theta} is a PC prior of the concentration carried over to the log scale:
#' `"vminf"` (base model \eqn{\kappa = \infty}{kappa = Inf}, see [dpc_vminf()]) or `"vm0"` (base
#' model \eqn{\kappa = 0}, see [dpc_vm0()]), with the rate for which the mean resultant length
#' exceeds `u` with probability `alpha` ([pc_lambda_vminf()], [pc_lambda_vm0()]).
#'
#' The routine, `Ormat_cloglike_lavm`, is a plain C function exported by the package's shared
#' library; it is not callable from R. The host loads the library, looks the routine up by name
#' and calls it with command codes (1: initial value of \eqn{\theta}, 2: log prior of
#' \eqn{\theta}, 3: log-likelihood of one angle at many values of \eqn{\eta}). The settings travel
#' as named double arrays of the host's data record, under the names of the list that
#' `lavm_settings()` returns; a name the routine does not find takes its default, which are the
#' defaults of `lavm_settings()`.
#'
#' @param link Link of the linear predictor: `"tan"`, `"logit"` or `"probit"`.
#' @param prior Prior of the concentration: `"vminf"` or `"vm0"`.
#' @param u Mean resultant length of the prior statement, in \eqn{(0, 1)}.
#' @param alpha Probability of the prior statement, in \eqn{(0, 1)}.
#' @param initial.theta Initial value of \eqn{\theta = \log\kappa}{theta = log(kappa)}, finite;
#'   also its value while it is held fixed.
#' @param fixed.theta `TRUE` to hold \eqn{\theta} fixed at `initial.theta`.
#'
#' @return `lavm_engine()`: a list with `path`, the path of the package's loaded shared library,
#'   and `routine`, the name of the routine, `"Ormat_cloglike_lavm"`.
#'
#'   `lavm_settings()`: a named list of six doubles, `lavm.link` (0 tangent-half-angle, 1 logit,
#'   2 probit), `lavm.prior` (1 for `"vm0"`, 0 for `"vminf"`), `lavm.u`, `lavm.alpha`,
#'   `lavm.initial.theta` and `lavm.fixed.theta` (0 or 1).
#' @seealso [dlavm()], [pc_lambda_vm0()], [pc_lambda_vminf()].
#' @examples
#' eng <- lavm_engine()
#' eng$routine
#' file.exists(eng$path)
#' str(lavm_settings(link = "logit", prior = "vm0", u = 0.7, alpha = 0.1))
#' @export
lavm_engine <- function() {
  dll <- getLoadedDLLs()[["Ormathic"]]
  list(path = normalizePath(unclass(dll)[["path"]]), routine = "Ormat_cloglike_lavm")
}

#' @rdname lavm_engine
#' @export
lavm_settings <- function(link = c("tan", "logit", "probit"), prior = c("vminf", "vm0"),
                          u = 0.5, alpha = 0.5, initial.theta = 6, fixed.theta = FALSE) {
  link <- .match_arg(link, "link")
  prior <- .match_arg(prior, "prior")
  # Every refusal names the user's call; the type checks do so themselves.
  me <- sys.call()
  in_unit <- function(v) length(v) == 1L && !is.na(v) && v > 0 && v < 1
  u <- .check_numeric(u, "u")
  if (!in_unit(u)) stop(simpleError("'u' must be a single number in (0, 1)", call = me))
  alpha <- .check_numeric(alpha, "alpha")
  if (!in_unit(alpha)) stop(simpleError("'alpha' must be a single number in (0, 1)", call = me))
  initial.theta <- .check_numeric(initial.theta, "initial.theta")
  if (length(initial.theta) != 1L || !is.finite(initial.theta)) {
    stop(simpleError("'initial.theta' must be a single finite number", call = me))
  }
  fixed.theta <- .check_flag(fixed.theta, "fixed.theta")
  list(
    lavm.link = c(tan = 0, logit = 1, probit = 2)[[link]],
    lavm.prior = c(vminf = 0, vm0 = 1)[[prior]],
    lavm.u = u,
    lavm.alpha = alpha,
    lavm.initial.theta = initial.theta,
    lavm.fixed.theta = as.double(fixed.theta)
  )
}
