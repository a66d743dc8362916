# Penalised-complexity priors. Each family has four compiled routines with the same shape
# (d and p: value, lambda, log flag; q: p, lambda, log flag; r: count, lambda), so one factory
# per letter builds all twenty user-level functions; each gets a literal .Call of its own
# registered routine (see .routine_call()). The compiled priors answer NaN for NA inputs;
# .finish() turns those back into NA.

.pc_d <- function(family) {
  call <- .routine_call(paste0("Ormat_C_dpc_", family), quote(a[[1L]]), quote(a[[2L]]), quote(log))
  eval(bquote(function(x, lambda, log = FALSE) {
    x <- .check_numeric(x, "x")
    lambda <- .check_numeric(lambda, "lambda")
    log <- .check_flag(log, "log")
    a <- .recycle(list(x, lambda))
    .finish(.(call), a)
  }))
}

.pc_p <- function(family) {
  call <- .routine_call(paste0("Ormat_C_ppc_", family), quote(a[[1L]]), quote(a[[2L]]), quote(log.p))
  eval(bquote(function(q, lambda, log.p = FALSE) {
    q <- .check_numeric(q, "q")
    lambda <- .check_numeric(lambda, "lambda")
    log.p <- .check_flag(log.p, "log.p")
    a <- .recycle(list(q, lambda))
    .finish(.(call), a)
  }))
}

.pc_q <- function(family) {
  call <- .routine_call(paste0("Ormat_C_qpc_", family), quote(a[[1L]]), quote(a[[2L]]), quote(log.p))
  eval(bquote(function(p, lambda, log.p = FALSE) {
    p <- .check_numeric(p, "p")
    lambda <- .check_numeric(lambda, "lambda")
    log.p <- .check_flag(log.p, "log.p")
    a <- .recycle(list(p, lambda))
    .finish(.(call), a)
  }))
}

.pc_r <- function(family) {
  call <- .routine_call(paste0("Ormat_C_rpc_", family), quote(n), quote(a[[1L]]))
  eval(bquote(function(n, lambda) {
    n <- .check_count(n)
    lambda <- .check_numeric(lambda, "lambda")
    a <- .recycle_to(list(lambda), n)
    if (is.null(a)) {
      return(.na_result(n))
    }
    .finish(.(call), a)
  }))
}

#' PC prior for the von Mises concentration, base model kappa = 0
#'
#' Density, distribution function, quantile function and random generation for the
#' penalised-complexity prior of the von Mises concentration \eqn{\kappa \ge 0} whose base model is
#' the uniform law on the circle (\eqn{\kappa = 0}).
#'
#' The distance of von Mises\eqn{(\kappa)} from the uniform law is the square root of their
#' Kullback-Leibler divergence,
#' \deqn{d(\kappa) = \sqrt{\kappa A(\kappa) - \log I_0(\kappa)}, \qquad A(\kappa) = I_1(\kappa)/I_0(\kappa),}{
#' d(kappa) = sqrt(kappa A(kappa) - log I0(kappa)),   A(kappa) = I1(kappa)/I0(kappa),}
#' and \eqn{d} has the exponential law with rate \eqn{\lambda}. Hence
#' \eqn{F(\kappa) = 1 - e^{-\lambda d(\kappa)}}{F(kappa) = 1 - exp(-lambda d(kappa))} and
#' \eqn{\pi(\kappa) = \lambda e^{-\lambda d(\kappa)} d'(\kappa)}{pi(kappa) = lambda exp(-lambda d(kappa)) d'(kappa)},
#' with \eqn{\pi(0) = \lambda/2}. Quantiles are found by bisection on \eqn{\log\kappa}{log kappa};
#' random values are quantiles of uniform draws. [pc_lambda_vm0()] gives the rate for a statement
#' "\eqn{P(A(\kappa) > u) = \alpha}".
#'
#' @param x,q Vector of concentrations \eqn{\kappa}.
#' @param p Vector of probabilities.
#' @param n Number of values; if `length(n) > 1`, the length is taken to be the number required.
#' @param lambda Rate of the exponential law of the distance, finite and positive.
#' @param log,log.p Logical; if `TRUE`, densities and probabilities are given as logs.
#'
#' @return `dpc_vm0` gives the density, `ppc_vm0` the distribution function, `qpc_vm0` the
#'   quantile function and `rpc_vm0` random values. The length of the result is that of the
#'   longest argument (zero if any has length zero), or `n` for `rpc_vm0`. NA inputs give NA,
#'   NaN inputs NaN; a `lambda` that is not finite and positive, or a probability outside
#'   \eqn{[0, 1]}, gives NaN with a warning.
#'
#' @references
#' Simpson, D., Rue, H., Riebler, A., Martins, T. G. and Sørbye, S. H. (2017). Penalising model
#' component complexity: a principled, practical approach to constructing priors. *Statistical
#' Science* 32(1), 1--28.
#'
#' @seealso [pc_lambda_vm0()], [dpc_vminf()], [dvm()].
#' @examples
#' lambda <- pc_lambda_vm0(u = 0.5, alpha = 0.5)
#' dpc_vm0(c(0, 0.5, 1, 5), lambda)
#' ppc_vm0(qpc_vm0(c(0.1, 0.5, 0.9), lambda), lambda)
#' set.seed(1)
#' rpc_vm0(5, lambda)
#' @name pc_vm0
NULL

#' @rdname pc_vm0
#' @export
dpc_vm0 <- .pc_d("vm0")
#' @rdname pc_vm0
#' @export
ppc_vm0 <- .pc_p("vm0")
#' @rdname pc_vm0
#' @export
qpc_vm0 <- .pc_q("vm0")
#' @rdname pc_vm0
#' @export
rpc_vm0 <- .pc_r("vm0")

#' PC prior for the von Mises concentration, base model kappa = infinity
#'
#' Density, distribution function, quantile function and random generation for the
#' penalised-complexity prior of the von Mises concentration \eqn{\kappa \ge 0} whose base model is
#' infinite concentration, the point mass at the mean direction.
#'
#' The distance from the base model is the square root of the circular variance,
#' \deqn{d(\kappa) = \sqrt{1 - A(\kappa)}, \qquad A(\kappa) = I_1(\kappa)/I_0(\kappa),}{
#' d(kappa) = sqrt(1 - A(kappa)),   A(kappa) = I1(kappa)/I0(kappa),}
#' which falls from 1 at \eqn{\kappa = 0} towards 0, and \eqn{d} has the exponential law with rate
#' \eqn{\lambda}. Its mass \eqn{e^{-\lambda}}{exp(-lambda)} beyond \eqn{d = 1} is an atom at
#' \eqn{\kappa = 0}: \eqn{F(\kappa) = e^{-\lambda d(\kappa)}}{F(kappa) = exp(-lambda d(kappa))} for
#' \eqn{\kappa \ge 0}, so \eqn{F(0) = e^{-\lambda}}{F(0) = exp(-lambda)}, and the quantile is 0 for
#' \eqn{p \le e^{-\lambda}}{p <= exp(-lambda)}. `dpc_vminf` gives the density of the continuous part,
#' \eqn{\lambda e^{-\lambda d(\kappa)} |d'(\kappa)|}{lambda exp(-lambda d(kappa)) |d'(kappa)|}, which
#' integrates to \eqn{1 - e^{-\lambda}}{1 - exp(-lambda)}; at \eqn{\kappa = 0} it is the limit
#' \eqn{\lambda e^{-\lambda}/4}{lambda exp(-lambda) / 4}, not the atom. [pc_lambda_vminf()] gives the
#' rate for a statement "\eqn{P(A(\kappa) > u) = \alpha}".
#'
#' @inheritParams pc_vm0
#' @return `dpc_vminf` gives the density of the continuous part, `ppc_vminf` the distribution
#'   function, `qpc_vminf` the quantile function and `rpc_vminf` random values. Lengths, NA and
#'   invalid values as for [dpc_vm0()].
#' @inherit pc_vm0 references
#' @seealso [pc_lambda_vminf()], [dpc_vm0()], [dvm()].
#' @examples
#' lambda <- pc_lambda_vminf(u = 0.5, alpha = 0.5)
#' dpc_vminf(c(0, 0.5, 1, 5), lambda)
#' ppc_vminf(0, lambda)                 # the atom at zero, exp(-lambda)
#' qpc_vminf(c(0.1, 0.5, 0.9), lambda)
#' set.seed(1)
#' rpc_vminf(5, lambda)
#' @name pc_vminf
NULL

#' @rdname pc_vminf
#' @export
dpc_vminf <- .pc_d("vminf")
#' @rdname pc_vminf
#' @export
ppc_vminf <- .pc_p("vminf")
#' @rdname pc_vminf
#' @export
qpc_vminf <- .pc_q("vminf")
#' @rdname pc_vminf
#' @export
rpc_vminf <- .pc_r("vminf")

#' PC prior for the cardioid parameter, base model rho = 0
#'
#' Density, distribution function, quantile function and random generation for the
#' penalised-complexity prior of the cardioid parameter \eqn{\rho \in [0, 1/2]}{rho in [0, 1/2]} whose base model is
#' the uniform law (\eqn{\rho = 0}).
#'
#' With \eqn{s = \sqrt{1 - 4\rho^2}}{s = sqrt(1 - 4 rho^2)}, the distance of the cardioid at
#' \eqn{\rho} (see [dcardioid()]) from the uniform law is the square root of their
#' Kullback-Leibler divergence,
#' \deqn{d(\rho) = \sqrt{1 - s + \log((1 + s)/2)},}{d(rho) = sqrt(1 - s + log((1 + s)/2)),}
#' which rises from 0 to \eqn{d_{max} = \sqrt{1 - \log 2}}{d_max = sqrt(1 - log 2)} at
#' \eqn{\rho = 1/2}. \eqn{d} has the exponential law with rate \eqn{\lambda} truncated to
#' \eqn{[0, d_{max}]}{[0, d_max]}: with \eqn{Z = 1 - e^{-\lambda d_{max}}}{Z = 1 - exp(-lambda d_max)},
#' \eqn{F(\rho) = (1 - e^{-\lambda d(\rho)})/Z}{F(rho) = (1 - exp(-lambda d(rho))) / Z} and
#' \eqn{\pi(\rho) = \lambda e^{-\lambda d(\rho)} |d'(\rho)| / Z}{pi(rho) = lambda exp(-lambda d(rho)) |d'(rho)| / Z}.
#' Quantiles are found by bisection on \eqn{\log\rho}{log rho}.
#'
#' @param x,q Vector of values of \eqn{\rho}.
#' @inheritParams pc_vm0
#' @return `dpc_card0` gives the density, `ppc_card0` the distribution function, `qpc_card0` the
#'   quantile function and `rpc_card0` random values. Lengths, NA and invalid values as for
#'   [dpc_vm0()].
#' @inherit pc_vm0 references
#' @seealso [dpc_card()], [dcardioid()].
#' @examples
#' dpc_card0(c(0, 0.1, 0.25, 0.5), lambda = 2)
#' ppc_card0(qpc_card0(c(0.1, 0.5, 0.9), 2), 2)
#' set.seed(1)
#' rpc_card0(5, lambda = 2)
#' @name pc_card0
NULL

#' @rdname pc_card0
#' @export
dpc_card0 <- .pc_d("card0")
#' @rdname pc_card0
#' @export
ppc_card0 <- .pc_p("card0")
#' @rdname pc_card0
#' @export
qpc_card0 <- .pc_q("card0")
#' @rdname pc_card0
#' @export
rpc_card0 <- .pc_r("card0")

#' PC prior for the cardioid parameter, base model rho = 1/2
#'
#' Density, distribution function, quantile function and random generation for the
#' penalised-complexity prior of the cardioid parameter \eqn{\rho \in [0, 1/2]}{rho in [0, 1/2]} whose base model is
#' the most concentrated cardioid, \eqn{\rho = 1/2}.
#'
#' With \eqn{s = \sqrt{1 - 4\rho^2}}{s = sqrt(1 - 4 rho^2)}, the distance of the cardioid at
#' \eqn{\rho} (see [dcardioid()]) from the cardioid at \eqn{\rho = 1/2} is the square root of their
#' Kullback-Leibler divergence,
#' \deqn{d(\rho) = \sqrt{1 - 2\rho - s + \log(1 + s)},}{d(rho) = sqrt(1 - 2 rho - s + log(1 + s)),}
#' which falls from \eqn{d_{max} = \sqrt{\log 2}}{d_max = sqrt(log 2)} at \eqn{\rho = 0} to 0 at
#' \eqn{\rho = 1/2}. \eqn{d} has the exponential law with rate \eqn{\lambda}, not truncated: its
#' mass \eqn{e^{-\lambda d_{max}}}{exp(-lambda d_max)} beyond \eqn{d_{max}}{d_max} is an atom at
#' \eqn{\rho = 0}. So \eqn{F(\rho) = e^{-\lambda d(\rho)}}{F(rho) = exp(-lambda d(rho))} for
#' \eqn{0 \le \rho < 1/2}{0 <= rho < 1/2}, and `dpc_card` gives the density of the continuous part,
#' \eqn{\lambda e^{-\lambda d(\rho)} |d'(\rho)|}{lambda exp(-lambda d(rho)) |d'(rho)|}; quantiles
#' and random values are exactly 0 for the atom.
#'
#' @inheritParams pc_card0
#' @return `dpc_card` gives the density of the continuous part, `ppc_card` the distribution
#'   function, `qpc_card` the quantile function and `rpc_card` random values. Lengths, NA and
#'   invalid values as for [dpc_vm0()].
#' @inherit pc_vm0 references
#' @seealso [dpc_card0()], [dcardioid()].
#' @examples
#' dpc_card(c(0, 0.1, 0.25, 0.49), lambda = 2)
#' ppc_card(0, lambda = 2)              # the atom at zero
#' qpc_card(c(0.1, 0.5, 0.9), lambda = 2)
#' set.seed(1)
#' rpc_card(5, lambda = 2)
#' @name pc_card
NULL

#' @rdname pc_card
#' @export
dpc_card <- .pc_d("card")
#' @rdname pc_card
#' @export
ppc_card <- .pc_p("card")
#' @rdname pc_card
#' @export
qpc_card <- .pc_q("card")
#' @rdname pc_card
#' @export
rpc_card <- .pc_r("card")

#' PC prior for the wrapped Cauchy parameter
#'
#' Density, distribution function, quantile function and random generation for the
#' penalised-complexity prior of the wrapped Cauchy parameter \eqn{\rho \in [0, 1)}{rho in [0, 1)} whose base
#' model is the uniform law (\eqn{\rho = 0}).
#'
#' The distance of the wrapped Cauchy law at \eqn{\rho} (see [dwrappedcauchy()]) from the uniform
#' law is the square root of their Kullback-Leibler divergence,
#' \deqn{d(\rho) = \sqrt{-\log(1 - \rho^2)},}{d(rho) = sqrt(-log(1 - rho^2)),}
#' which grows without bound as \eqn{\rho \to 1}{rho -> 1}, and \eqn{d} has the exponential law
#' with rate \eqn{\lambda}:
#' \eqn{F(\rho) = 1 - e^{-\lambda d(\rho)}}{F(rho) = 1 - exp(-lambda d(rho))} and
#' \eqn{\pi(\rho) = \lambda e^{-\lambda d(\rho)} d'(\rho)}{pi(rho) = lambda exp(-lambda d(rho)) d'(rho)}.
#' The quantile has the closed form
#' \eqn{\rho = \sqrt{1 - \exp(-t^2)}}{rho = sqrt(1 - exp(-t^2))}, \eqn{t = -\log(1 - p)/\lambda}{t = -log(1 - p) / lambda}.
#'
#' @inheritParams pc_card0
#' @return `dpc_wc` gives the density, `ppc_wc` the distribution function, `qpc_wc` the quantile
#'   function and `rpc_wc` random values. Lengths, NA and invalid values as for [dpc_vm0()].
#' @inherit pc_vm0 references
#' @seealso [dwrappedcauchy()].
#' @examples
#' dpc_wc(c(0, 0.3, 0.6, 0.9), lambda = 1)
#' ppc_wc(qpc_wc(c(0.1, 0.5, 0.9), 1), 1)
#' set.seed(1)
#' rpc_wc(5, lambda = 1)
#' @name pc_wc
NULL

#' @rdname pc_wc
#' @export
dpc_wc <- .pc_d("wc")
#' @rdname pc_wc
#' @export
ppc_wc <- .pc_p("wc")
#' @rdname pc_wc
#' @export
qpc_wc <- .pc_q("wc")
#' @rdname pc_wc
#' @export
rpc_wc <- .pc_r("wc")

# The distance d(k) = sqrt(k A(k) - log I0(k)) at the k with A(k) = u, written with A(k) replaced
# by its target u and log I0(k) = k + log I0e(k); the floor keeps the square root away from 0.
# d^2 is stationary in k at the root (its derivative is u - A(k)), so the engine's looser Newton
# solve (tolerance 1e-8 on A) and the exact inverse used here give rates a few ulps apart.
# Below u = 1e-5 both A and d are k/2 to double precision, so the distance is u itself.
.pc_vm0_distance_at <- function(u) {
  if (u <= 1e-05) {
    return(u)
  }
  k <- .a1inv(u)
  sqrt(max(u * k - k - log(.bessel_i0e(abs(k))), 1e-16))
}

# Checks the range of (u, alpha), already numeric, and recycles them; a value outside (0, 1) is
# an error, NA and NaN pass through.
.pc_lambda_args <- function(u, alpha) {
  for (arg in list(list(u, "u"), list(alpha, "alpha"))) {
    v <- arg[[1L]]
    if (any(!is.na(v) & !(v > 0 & v < 1))) {
      stop(simpleError(sprintf("'%s' must lie in (0, 1)", arg[[2L]]), call = sys.call(-1L)))
    }
  }
  .recycle(list(u, alpha))
}

#' Rate of a von Mises PC prior from a probability statement
#'
#' The rate \eqn{\lambda} of the PC prior of the von Mises concentration for which the mean
#' resultant length \eqn{A(\kappa) = I_1(\kappa)/I_0(\kappa)} exceeds `u` with probability
#' `alpha`, for the base model \eqn{\kappa = 0} ([dpc_vm0()]) or \eqn{\kappa = \infty}
#' ([dpc_vminf()]).
#'
#' For the base \eqn{\kappa = \infty}{kappa = Inf} the distance is
#' \eqn{\sqrt{1 - A(\kappa)}}{sqrt(1 - A(kappa))}, so
#' \eqn{\lambda = -\log(1 - \alpha)/\sqrt{1 - u}}{lambda = -log(1 - alpha) / sqrt(1 - u)}.
#' For the base \eqn{\kappa = 0} it is \eqn{\lambda = -\log(\alpha)/d_u}{lambda = -log(alpha) / d_u},
#' with \eqn{d_u} the distance \eqn{\sqrt{k A(k) - \log I_0(k)}}{sqrt(k A(k) - log I0(k))} at the
#' \eqn{k} whose mean resultant length is `u` ([A1inv()]), and
#' \eqn{d_u = u} for \eqn{u \le 10^{-5}}{u <= 1e-5}. These are the rates that the lavm engine
#' routine derives from its settings `lavm.u` and `lavm.alpha` (see [lavm_settings()]), to a few
#' units in the last place, so a prior chosen here is the prior the engine uses: both evaluate
#' the same Bessel series in the same order, and the distance is stationary in \eqn{k} at the
#' root, so the engine's shorter Newton solve (tolerance \eqn{10^{-8}}{1e-8} on \eqn{A}) hardly
#' moves it. (For `u` just above \eqn{10^{-5}}{1e-5} the expression for \eqn{d_u^2}{d_u^2} cancels to
#' about \eqn{u^2}{u^2}, so there the rate itself is good to about seven digits only.)
#'
#' @param u Mean resultant length, in \eqn{(0, 1)}.
#' @param alpha Probability, in \eqn{(0, 1)}.
#' @return A double vector of rates, the length of the longer argument (zero if either has
#'   length zero). NA in an argument gives NA; a value outside \eqn{(0, 1)} is an error.
#' @references
#' Best, D. J. and Fisher, N. I. (1981). The bias of the maximum likelihood estimators of the
#' von Mises-Fisher concentration parameters. *Communications in Statistics - Simulation and
#' Computation* 10(5), 493--502.
#' @seealso [dpc_vm0()], [dpc_vminf()].
#' @examples
#' pc_lambda_vm0(0.5, 0.5)
#' pc_lambda_vminf(0.5, 0.5)     # log(2) / sqrt(0.5)
#' # P(A(kappa) > u) = alpha under the prior
#' u <- 0.7
#' k <- uniroot(function(k) besselI(k, 1) / besselI(k, 0) - u, c(0.1, 10), tol = 1e-12)$root
#' 1 - ppc_vm0(k, pc_lambda_vm0(u, 0.1))
#' 1 - ppc_vminf(k, pc_lambda_vminf(u, 0.1))
#' @name pc_lambda
NULL

#' @rdname pc_lambda
#' @export
pc_lambda_vm0 <- function(u, alpha) {
  u <- .check_numeric(u, "u")
  alpha <- .check_numeric(alpha, "alpha")
  a <- .pc_lambda_args(u, alpha)
  lambda <- vapply(seq_along(a[[1L]]), function(i) {
    if (is.na(a[[1L]][i]) || is.na(a[[2L]][i])) {
      return(NA_real_)
    }
    -log(a[[2L]][i]) / .pc_vm0_distance_at(a[[1L]][i])
  }, 0)
  .na_restore(lambda, a)
}

#' @rdname pc_lambda
#' @export
pc_lambda_vminf <- function(u, alpha) {
  u <- .check_numeric(u, "u")
  alpha <- .check_numeric(alpha, "alpha")
  a <- .pc_lambda_args(u, alpha)
  .na_restore(-log(1 - a[[2L]]) / sqrt(1 - a[[1L]]), a)
}
