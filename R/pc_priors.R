# Penalised-complexity priors. Each family has four compiled routines with the same shape
# (d and p: value, lambda, log flag; q: p, lambda, log flag; r: count, lambda), so one factory
# per letter builds all twenty user-level functions; each factory is given its routine's name as
# written (so that grep finds every routine's R caller) and each generated function gets a
# literal .Call of its own registered routines (see .routine_call()). The compiled priors answer NaN for NA inputs;
# .finish() turns those back into NA.
#
# The compiled routines give lower tails only. An upper tail 1 - F formed from F (or from
# log F) carries F's rounding, about 1e-16 absolute, so its relative accuracy is gone once it
# is small. The upper tails are derived instead from what the compiled routines give with
# relative accuracy:
#  - vminf and card (F = exp(-lambda d)): log F = -lambda d itself, and 1 - F = -expm1(log F).
#  - vm0 and wc (1 - F = exp(-lambda d)): the distance d, read off the distribution function at
#    the small rate 2^-10, where log F = log(1 - exp(-d / 1024)) keeps d's digits; then
#    log(1 - F) = -lambda d.
#  - card0 (F = (1 - exp(-lambda d)) / Z up to d_max): 1 - F = exp(-lambda d)
#    (1 - exp(-lambda g)) / Z with the gap g = d_max - d, which cancels near rho = 1/2. There
#    g = (1 - 2 rho - d_c^2) / (d_max + d), d_c the distance of the card family (whose
#    distribution function at rate 1 is exp(-d_c)); d itself is read at a rate so small that
#    the routine's uniform branch returns log(d / d_max).
# Upper-tail quantiles ask the compiled quantile for the same distance through a lower-tail
# probability far from 1: probability 1/2 at a rate scaled to the distance (vm0, wc, vminf),
# or the log probability log(1 - p) (card0, card: near rho = 1/2, where that rounding matters,
# it moves the quantile by less than the spacing of doubles).

.pc_dmax_card0 <- 0.5539429748990907  # sqrt(1 - log 2): distance of rho = 1/2 from rho = 0

# The log of the upper-tail probability of a prior at values x with rates l (one chunk), as an
# expression spliced into the user-level function, so that each compiled routine it uses
# appears there in a literal .Call.
.pc_upper_logp <- function(family, routine) {
  lower <- .routine_call(routine, quote(x), quote(l), TRUE)
  at_rate <- .routine_call(routine, quote(x), quote(r), TRUE)
  card <- .routine_call("Ormat_C_ppc_card", quote(x), quote(r), TRUE)
  body <- switch(family,
    vminf = , card = bquote(.log1mexp(.(lower))),
    vm0 = , wc = bquote({
      low <- .(lower)
      r <- rep.int(0.0009765625, length(x))
      d1024 <- -log1p(-exp(.(at_rate))) * 1024
      out <- -(l * d1024)
      out[is.nan(low)] <- NaN
      out
    }),
    card0 = bquote({
      out <- .(lower)
      inside <- which(!is.nan(out) & x > 0 & x < 0.5)
      out[!is.nan(out) & x <= 0] <- 0
      out[!is.nan(out) & x >= 0.5] <- -Inf
      x <- x[inside]
      l <- l[inside]
      r <- rep.int(1e-310, length(x))
      d <- exp(.(at_rate)) * .pc_dmax_card0
      gap <- .pc_dmax_card0 - d
      r <- rep.int(1, length(x))
      near <- which(1 - 2 * x < .pc_dmax_card0 * .pc_dmax_card0)
      dc <- .(card)[near]
      gap[near] <- ((1 - 2 * x[near]) - dc * dc) / (.pc_dmax_card0 + d[near])
      m <- l * .pc_dmax_card0
      v <- -(l * d) + log(-expm1(-(l * gap))) - log(-expm1(-m))
      flat <- which(m < 2.2250738585072014e-308)
      v[flat] <- log(gap[flat] / .pc_dmax_card0)
      out[inside] <- v
      out
    }))
  body
}

# The upper-tail quantile of a prior at log probabilities s (NaN where the request is invalid)
# with rates l, as an expression spliced like the one above.
.pc_upper_q <- function(family, routine) {
  at_half <- .routine_call(routine, quote(pp), quote(ll), FALSE)
  at_log <- .routine_call(routine, quote(pp), quote(l), TRUE)
  body <- switch(family,
    card0 = , card = bquote({
      pp <- .log1mexp(s)
      .(at_log)
    }),
    vm0 = , wc = , vminf = bquote({
      # The distance D/lambda whose tail is s; the lower-tail probability 1/2 at rate
      # lambda log(2) / D reaches it. Where s > log(1/2) the lower tail p = 1 - e^s < 1/2 is
      # accurate as it is.
      dist <- .(if (family == "vminf") quote(-.log1mexp(s)) else quote(-s))
      pp <- rep.int(0.5, length(s))
      ll <- l * .log_2 / dist
      ll <- pmin(pmax(ll, 4.9406564584124654e-324), 1.7976931348623157e308)
      ok <- !is.na(l) & is.finite(l) & l > 0
      ll[!ok] <- l[!ok]
      big <- which(s > -.log_2)
      pp[big] <- -expm1(s[big])
      ll[big] <- l[big]
      # No tail at all: the upper end of the range, as the lower tail gives it at p = 1.
      none <- which(s == -Inf)
      pp[none] <- 1
      ll[none] <- l[none]
      pp[is.nan(s)] <- NaN
      .(at_half)
    }))
  body
}

.pc_d <- function(routine) {
  call <- .routine_call(routine, quote(a[[1L]]), quote(a[[2L]]), quote(log))
  eval(bquote(function(x, lambda, log = FALSE) {
    like <- .attributes_of(list(x, lambda))
    x <- .check_numeric(x, "x")
    lambda <- .check_numeric(lambda, "lambda")
    log <- .check_flag(log, "log")
    args <- list(x, lambda)
    res <- .vcall(.common_length(args), args, function(a) .(call))
    .finish(res, args, like)
  }))
}

.pc_p <- function(family, routine) {
  call <- .routine_call(routine, quote(a[[1L]]), quote(a[[2L]]), quote(log.p))
  upper <- .pc_upper_logp(family, routine)
  eval(bquote(function(q, lambda, lower.tail = TRUE, log.p = FALSE) {
    like <- .attributes_of(list(q, lambda))
    q <- .check_numeric(q, "q")
    lambda <- .check_numeric(lambda, "lambda")
    lower.tail <- .check_flag(lower.tail, "lower.tail")
    log.p <- .check_flag(log.p, "log.p")
    args <- list(q, lambda)
    res <- .vcall(.common_length(args), args, if (lower.tail) {
      function(a) .(call)
    } else {
      function(a) {
        x <- a[[1L]]
        l <- a[[2L]]
        v <- .(upper)
        if (log.p) v else exp(v)
      }
    })
    .finish(res, args, like)
  }))
}

.pc_q <- function(family, routine) {
  call <- .routine_call(routine, quote(a[[1L]]), quote(a[[2L]]), quote(log.p))
  upper <- .pc_upper_q(family, routine)
  eval(bquote(function(p, lambda, lower.tail = TRUE, log.p = FALSE) {
    like <- .attributes_of(list(p, lambda))
    p <- .check_numeric(p, "p")
    lambda <- .check_numeric(lambda, "lambda")
    lower.tail <- .check_flag(lower.tail, "lower.tail")
    log.p <- .check_flag(log.p, "log.p")
    args <- list(p, lambda)
    res <- .vcall(.common_length(args), args, if (lower.tail) {
      function(a) .(call)
    } else {
      function(a) {
        # The log of the upper-tail probability; NaN for a request outside [0, 1].
        s <- a[[1L]]
        if (!log.p) {
          s[!is.na(s) & (s < 0 | s > 1)] <- NaN
          s <- log(s)
        }
        s[!is.na(s) & s > 0] <- NaN
        l <- a[[2L]]
        .(upper)
      }
    })
    .finish(res, args, like)
  }))
}

.pc_r <- function(routine) {
  call <- .routine_call(routine, quote(length(a[[1L]])), quote(a[[1L]]))
  eval(bquote(function(n, lambda) {
    n <- .check_count(n)
    lambda <- .check_numeric(lambda, "lambda")
    if (n > 0L && length(lambda) == 0L) {
      return(.na_result(n))
    }
    args <- list(lambda)
    .finish(.vcall(n, args, function(a) .(call)), args)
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
#' @param lower.tail Logical; if `TRUE` (default) probabilities are \eqn{P[X \le x]}{P[X <= x]},
#'   otherwise \eqn{P[X > x]}.
#'
#' @section Upper tails:
#' Upper tails (`lower.tail = FALSE`) are not formed as \eqn{1 - p}: they are derived
#' from quantities the compiled routines give with relative accuracy (the distance itself, or
#' \eqn{\log F}{log F} where \eqn{F = e^{-\lambda d}}{F = exp(-lambda d)}), so small upper-tail
#' probabilities keep their relative accuracy, to about \eqn{10^{-13}}{1e-13} times
#' \eqn{\max(1, |\log P|)}{max(1, |log P|)}, except where the distance routine itself loses digits:
#' for `card` near \eqn{\rho = 1/2}{rho = 1/2} (about \eqn{10^{-10}}{1e-10} relative), see the
#' package's benchmark notes. Upper-tail quantiles ask for the same distance through a lower-tail
#' probability far from 1.
#'
#' @return `dpc_vm0` gives the density, `ppc_vm0` the distribution function, `qpc_vm0` the
#'   quantile function and `rpc_vm0` random values. The length of the result is that of the
#'   longest argument (zero if any has length zero), with the attributes (names, dim, ...) of the
#'   first argument of that length as [dnorm()] keeps them, or `n` for `rpc_vm0` (no
#'   attributes). NA inputs give NA,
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
dpc_vm0 <- .pc_d("Ormat_C_dpc_vm0")
#' @rdname pc_vm0
#' @export
ppc_vm0 <- .pc_p("vm0", "Ormat_C_ppc_vm0")
#' @rdname pc_vm0
#' @export
qpc_vm0 <- .pc_q("vm0", "Ormat_C_qpc_vm0")
#' @rdname pc_vm0
#' @export
rpc_vm0 <- .pc_r("Ormat_C_rpc_vm0")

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
#' @inheritSection pc_vm0 Upper tails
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
dpc_vminf <- .pc_d("Ormat_C_dpc_vminf")
#' @rdname pc_vminf
#' @export
ppc_vminf <- .pc_p("vminf", "Ormat_C_ppc_vminf")
#' @rdname pc_vminf
#' @export
qpc_vminf <- .pc_q("vminf", "Ormat_C_qpc_vminf")
#' @rdname pc_vminf
#' @export
rpc_vminf <- .pc_r("Ormat_C_rpc_vminf")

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
#' @inheritSection pc_vm0 Upper tails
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
dpc_card0 <- .pc_d("Ormat_C_dpc_card0")
#' @rdname pc_card0
#' @export
ppc_card0 <- .pc_p("card0", "Ormat_C_ppc_card0")
#' @rdname pc_card0
#' @export
qpc_card0 <- .pc_q("card0", "Ormat_C_qpc_card0")
#' @rdname pc_card0
#' @export
rpc_card0 <- .pc_r("Ormat_C_rpc_card0")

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
#' @inheritSection pc_vm0 Upper tails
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
dpc_card <- .pc_d("Ormat_C_dpc_card")
#' @rdname pc_card
#' @export
ppc_card <- .pc_p("card", "Ormat_C_ppc_card")
#' @rdname pc_card
#' @export
qpc_card <- .pc_q("card", "Ormat_C_qpc_card")
#' @rdname pc_card
#' @export
rpc_card <- .pc_r("Ormat_C_rpc_card")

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
#' @inheritSection pc_vm0 Upper tails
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
dpc_wc <- .pc_d("Ormat_C_dpc_wc")
#' @rdname pc_wc
#' @export
ppc_wc <- .pc_p("wc", "Ormat_C_ppc_wc")
#' @rdname pc_wc
#' @export
qpc_wc <- .pc_q("wc", "Ormat_C_qpc_wc")
#' @rdname pc_wc
#' @export
rpc_wc <- .pc_r("Ormat_C_rpc_wc")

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
#' ppc_vm0(k, pc_lambda_vm0(u, 0.1), lower.tail = FALSE)
#' ppc_vminf(k, pc_lambda_vminf(u, 0.1), lower.tail = FALSE)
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
