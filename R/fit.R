# Maximum-likelihood fits of the four laws to a sample of angles. The von Mises fit is closed
# (mean direction, A1inv of the mean resultant length); the others maximise the sum of the
# package's log densities with nlminb, from moment estimates, with analytic gradients and
# Hessians (the Hessian at the optimum is also the observed information behind vcov()).

.law_names <- c(vm = "von Mises", lavm = "lavm", wrappedcauchy = "wrapped Cauchy",
                cardioid = "cardioid", wrappednormal = "wrapped normal")

# Log-likelihood, its gradient and Hessian for each law, as functions of par = c(mu, second)
# and the angles x; `start` gives moment estimates; `lower`/`upper` bound the parameters.
.fit_models <- list(
  lavm = list(
    second = "kappa",
    lower = c(-Inf, 0), upper = c(Inf, Inf),
    start = function(x) {
      t <- tan(x / 2)
      mu <- stats::median(t)
      cphi <- mean(cos(2 * atan(t - mu)))
      c(mu, .a1inv(min(max(cphi, 0.05), 0.99)))
    },
    loglik = function(p, x) sum(dlavm(x, p[1L], p[2L], log = TRUE)),
    grad = function(p, x) {
      s <- tan(x / 2) - p[1L]
      q <- 1 + s * s
      c(sum(p[2L] * 4 * s / (q * q) + 2 * s / q),
        sum((1 - s * s) / q) - length(x) * .mean_resultant(p[2L]))
    },
    hess = function(p, x) {
      s <- tan(x / 2) - p[1L]
      q <- 1 + s * s
      h11 <- -sum(p[2L] * 4 * (1 - 3 * s * s) / (q * q * q) + 2 * (1 - s * s) / (q * q))
      h12 <- sum(4 * s / (q * q))
      h22 <- -length(x) * .a1_deriv(p[2L])
      matrix(c(h11, h12, h12, h22), 2L)
    }
  ),
  wrappedcauchy = list(
    second = "rho",
    lower = c(-Inf, 0), upper = c(Inf, 1 - 1e-12),
    start = function(x) {
      m <- .circ_moments(x, FALSE)
      c(m$mean, min(max(m$rbar, 0.05), 0.95))
    },
    loglik = function(p, x) sum(dwrappedcauchy(x, p[1L], p[2L], log = TRUE)),
    grad = function(p, x) {
      r <- p[2L]
      d <- x - p[1L]
      D <- 1 + r * r - 2 * r * cos(d)
      c(sum(2 * r * sin(d) / D),
        -length(x) * 2 * r / (1 - r * r) - sum((2 * r - 2 * cos(d)) / D))
    },
    hess = function(p, x) {
      r <- p[2L]
      d <- x - p[1L]
      sn <- sin(d)
      cs <- cos(d)
      D <- 1 + r * r - 2 * r * cs
      h11 <- sum(2 * r * (-cs / D + 2 * r * sn * sn / (D * D)))
      h12 <- sum(2 * sn / D - 2 * r * sn * (2 * r - 2 * cs) / (D * D))
      h22 <- -length(x) * 2 * (1 + r * r) / (1 - r * r)^2 -
        sum(2 / D - (2 * r - 2 * cs)^2 / (D * D))
      matrix(c(h11, h12, h12, h22), 2L)
    }
  ),
  cardioid = list(
    second = "rho",
    lower = c(-Inf, 0), upper = c(Inf, 0.5),
    start = function(x) {
      m <- .circ_moments(x, FALSE)
      c(m$mean, min(max(m$rbar, 0.02), 0.45))
    },
    loglik = function(p, x) sum(dcardioid(x, p[1L], p[2L], log = TRUE)),
    grad = function(p, x) {
      r <- p[2L]
      d <- x - p[1L]
      N <- 1 + 2 * r * cos(d)
      c(sum(2 * r * sin(d) / N), sum(2 * cos(d) / N))
    },
    hess = function(p, x) {
      r <- p[2L]
      d <- x - p[1L]
      sn <- sin(d)
      cs <- cos(d)
      N <- 1 + 2 * r * cs
      h11 <- sum(-2 * r * cs / N - 4 * r * r * sn * sn / (N * N))
      h12 <- sum(2 * sn / (N * N))
      h22 <- -sum(4 * cs * cs / (N * N))
      matrix(c(h11, h12, h12, h22), 2L)
    }
  )
)

# The numerical fit: nlminb on the negative log-likelihood. Returns estimates, the Hessian of the
# log-likelihood there and the maximum.
.fit_numeric <- function(x, law) {
  m <- .fit_models[[law]]
  start <- m$start(x)
  opt <- suppressWarnings(stats::nlminb(
    start,
    objective = function(p) -m$loglik(p, x),
    gradient = function(p) -m$grad(p, x),
    hessian = function(p) -m$hess(p, x),
    lower = m$lower, upper = m$upper,
    control = list(eval.max = 400L, iter.max = 300L)
  ))
  if (opt$convergence != 0L || !is.finite(opt$objective)) {
    stop(simpleError(sprintf(
      "the maximum-likelihood fit of the %s law did not converge (%s); the estimates are not given",
      .law_names[[law]], opt$message), call = sys.call(-1L)))
  }
  par <- opt$par
  list(par = par, hess = m$hess(par, x), loglik = m$loglik(par, x), second = m$second,
       iterations = opt$iterations, boundary = par[2L] <= m$lower[2L] | par[2L] >= m$upper[2L],
       message = opt$message)
}

# The von Mises fit: closed form, with Best and Fisher's correction of kappa on request.
.fit_vm <- function(x, bias) {
  n <- length(x)
  mom <- .circ_moments(x, FALSE)
  rbar <- min(mom$rbar, 1)
  kappa <- .a1inv(rbar)
  if (bias) {
    kappa <- if (kappa < 2) max(kappa - 2 / (n * kappa), 0) else (n - 1)^3 * kappa / (n^3 + n)
  }
  mu <- mom$mean
  # Observed information: -d2l/dmu2 = kappa n Rbar, -d2l/dkappa2 = n A'(kappa), and the mixed
  # derivative, the sum of sin(x - mu), is 0 at the mean direction.
  hess <- -diag(c(kappa * n * rbar, n * .a1_deriv(kappa)))
  ll <- if (is.finite(kappa) && !is.nan(mu)) sum(dvm(x, mu, kappa, log = TRUE)) else NaN
  list(par = c(mu, kappa), hess = hess, loglik = ll, second = "kappa", iterations = 0L,
       boundary = kappa == 0 || is.infinite(kappa), message = "closed form")
}

#' Fit a circular law by maximum likelihood
#'
#' Fits the von Mises, lavm, wrapped Cauchy, cardioid or wrapped normal law to a sample of
#' angles by maximum likelihood.
#'
#' For `"vm"` the estimates are closed: the mean direction and
#' \eqn{\hat\kappa = A_1^{-1}(\bar R)}{kappa = A1inv(Rbar)}, exactly ([A1inv()]); with
#' `bias = TRUE`, \eqn{\hat\kappa}{kappa} is replaced by Best and Fisher's small-sample
#' correction, \eqn{\max(\hat\kappa - 2/(n\hat\kappa), 0)}{max(kappa - 2/(n kappa), 0)} for
#' \eqn{\hat\kappa < 2}{kappa < 2} and \eqn{(n - 1)^3\hat\kappa/(n^3 + n)}{(n - 1)^3 kappa / (n^3 + n)}
#' otherwise (as `circular::mle.vonmises(bias = TRUE)`). For the other laws the log-likelihood,
#' the sum of [dlavm()], [dwrappedcauchy()], [dcardioid()] or [dwrappednormal()] on the log
#' scale, is maximised with
#' [stats::nlminb()] using analytic gradients and Hessians, from moment estimates (the mean
#' direction and \eqn{\bar R}{Rbar}, which estimate \eqn{\mu}{mu} and \eqn{\rho}{rho} for the three
#' symmetric laws with a parameter \eqn{\rho}{rho}; for lavm the median of \eqn{\tan(\theta/2)}{tan(theta/2)} and the von Mises
#' fit of the centred sample). If the optimiser does not report convergence, `circ_fit` stops
#' with an error rather than return doubtful estimates.
#'
#' `vcov()` is the inverse of the observed information (the negative Hessian of the
#' log-likelihood at the estimates); a parameter on the boundary of its range (\eqn{\kappa = 0}{kappa = 0},
#' \eqn{\rho = 0}{rho = 0} or \eqn{\rho = 1/2}{rho = 1/2} for the cardioid) gets NA variances,
#' with a warning. `confint()` gives Wald intervals: \eqn{\mu}{mu} and \eqn{\rho}{rho} on their own
#' scale (\eqn{\rho}{rho} clipped to its range), \eqn{\kappa}{kappa} on the log scale.
#' `logLik()` makes [stats::AIC()] and [stats::BIC()] work (two parameters). `plot()` draws the
#' sample on the unit circle, a rose diagram and the fitted density (both with radius the square
#' root of the density, so that areas are probabilities).
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`. Missing values are
#'   an error. For the `print()` and `plot()` methods, a `"circ_fit"` object.
#' @param law The law: `"vm"` (von Mises), `"lavm"`, `"wrappedcauchy"`, `"cardioid"` or
#'   `"wrappednormal"` (fitted as `mu` and `rho`, see [dwrappednormal()]).
#' @param bias Logical; for `"vm"` only, apply Best and Fisher's correction to
#'   \eqn{\hat\kappa}{kappa}.
#' @return An object of class `"circ_fit"`: a list with `coefficients` (named `mu` and `kappa`,
#'   or `mu` and `rho`), `vcov`, `loglik`, `n`, `law`, `bias`, `data` (the angles in radians),
#'   `iterations`, `message` and `call`.
#' @references
#' Best, D. J. and Fisher, N. I. (1981). The bias of the maximum likelihood estimators of the
#' von Mises-Fisher concentration parameters. *Communications in Statistics - Simulation and
#' Computation* 10(5), 493--502.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 5.3.
#' @seealso [A1inv()], [circ_mean()], [watson_test()], [dvm()], [dwrappedcauchy()].
#' @importFrom stats coef confint logLik nobs vcov
#' @examples
#' set.seed(1)
#' x <- rvm(50, mu = 1, kappa = 4)
#' fit <- circ_fit(x)
#' fit
#' confint(fit)
#' AIC(fit, circ_fit(x, "wrappedcauchy"))
#' plot(fit)
#' @export
circ_fit <- function(x, law = c("vm", "lavm", "wrappedcauchy", "cardioid", "wrappednormal"),
                     bias = FALSE) {
  x <- .check_angle(x, "x")
  law <- .match_arg(law, "law")
  bias <- .check_flag(bias, "bias")
  if (anyNA(x) || any(!is.finite(x))) {
    stop(simpleError("'x' has missing or infinite values", call = sys.call()))
  }
  if (length(x) < 2L) {
    stop(simpleError("at least two angles are needed", call = sys.call()))
  }
  if (bias && law != "vm") {
    stop(simpleError("the bias correction is available for law \"vm\" only", call = sys.call()))
  }
  fit <- if (law == "vm") .fit_vm(x, bias) else .fit_numeric(x, law)
  par <- fit$par
  if (law != "lavm") {
    par[1L] <- .angle_diff(par[1L], 0)$hi
  }
  names(par) <- c("mu", fit$second)
  info <- -fit$hess
  v <- matrix(NA_real_, 2L, 2L)
  if (fit$boundary) {
    warning(simpleWarning(sprintf(
      "the estimate of %s lies on the boundary of its range: no standard errors", fit$second),
      call = sys.call()))
  } else if (all(is.finite(info))) {
    v <- tryCatch(solve(info), error = function(e) v)
    if (any(!is.finite(diag(v))) || any(diag(v) < 0)) {
      warning(simpleWarning("the observed information is not positive definite: no standard errors",
                            call = sys.call()))
      v[] <- NA_real_
    }
  }
  dimnames(v) <- list(names(par), names(par))
  structure(list(coefficients = par, vcov = v, loglik = fit$loglik, n = length(x), law = law,
                 bias = bias, data = x, iterations = fit$iterations, message = fit$message,
                 call = match.call()),
            class = "circ_fit")
}

#' @rdname circ_fit
#' @param object A `"circ_fit"` object.
#' @param ... Further arguments: ignored, except for `plot()` (passed to [graphics::plot.window()]).
#' @export
print.circ_fit <- function(x, ...) {
  cat(sprintf("Maximum-likelihood fit of the %s law to %d angles%s\n\n", .law_names[[x$law]],
              x$n, if (x$bias) " (kappa corrected for bias)" else ""))
  se <- sqrt(diag(x$vcov))
  tab <- cbind(Estimate = x$coefficients, `Std. Error` = se)
  print(tab, digits = 6L)
  cat(sprintf("\nlog-likelihood %.6g, AIC %.6g\n", x$loglik, -2 * x$loglik + 4))
  invisible(x)
}

#' @rdname circ_fit
#' @export
coef.circ_fit <- function(object, ...) {
  object$coefficients
}

#' @rdname circ_fit
#' @export
vcov.circ_fit <- function(object, ...) {
  object$vcov
}

#' @rdname circ_fit
#' @export
logLik.circ_fit <- function(object, ...) {
  structure(object$loglik, df = 2L, nobs = object$n, class = "logLik")
}

#' @rdname circ_fit
#' @export
nobs.circ_fit <- function(object, ...) {
  object$n
}

#' @rdname circ_fit
#' @param parm Parameters (names or indices); all by default.
#' @param level Confidence level.
#' @export
confint.circ_fit <- function(object, parm, level = 0.95, ...) {
  est <- object$coefficients
  se <- sqrt(diag(object$vcov))
  z <- stats::qnorm((1 + level) / 2)
  ci <- cbind(est - z * se, est + z * se)
  second <- names(est)[2L]
  if (second == "kappa") {
    ci[2L, ] <- est[2L] * exp(c(-1, 1) * z * se[2L] / est[2L])
  } else {
    upper <- if (object$law == "cardioid") 0.5 else 1
    ci[2L, ] <- pmin(pmax(ci[2L, ], 0), upper)
  }
  pct <- paste(format(100 * c((1 - level) / 2, (1 + level) / 2), trim = TRUE, digits = 3L), "%")
  dimnames(ci) <- list(names(est), pct)
  if (!missing(parm)) {
    ci <- ci[parm, , drop = FALSE]
  }
  ci
}

#' @rdname circ_fit
#' @param bins Number of sectors of the rose diagram.
#' @param main Title; by default the law and its estimates.
#' @export
plot.circ_fit <- function(x, bins = 24L, main = NULL, ...) {
  theta <- x$data
  n <- x$n
  par <- x$coefficients
  dens <- switch(x$law,
    vm = function(a) dvm(a, par[[1L]], par[[2L]]),
    lavm = function(a) dlavm(a, par[[1L]], par[[2L]]),
    wrappedcauchy = function(a) dwrappedcauchy(a, par[[1L]], par[[2L]]),
    cardioid = function(a) dcardioid(a, par[[1L]], par[[2L]]),
    wrappednormal = function(a) dwrappednormal(a, par[[1L]], rho = par[[2L]])
  )
  grid <- seq(-.pi_d, .pi_d, length.out = 721L)
  f <- dens(grid)
  f[!is.finite(f)] <- NA
  brk <- seq(-.pi_d, .pi_d, length.out = bins + 1L)
  a <- .angle_diff(theta, 0)$hi
  counts <- tabulate(findInterval(a, brk, rightmost.closed = TRUE), bins)
  emp <- counts / (n * (.two_pi / bins))
  scale <- max(c(f, emp), na.rm = TRUE)
  if (is.null(main)) {
    main <- sprintf("%s: %s", .law_names[[x$law]],
                    paste(sprintf("%s = %.3g", names(par), par), collapse = ", "))
  }
  graphics::plot.new()
  graphics::plot.window(xlim = c(-1.5, 1.5), ylim = c(-1.5, 1.5), asp = 1, ...)
  graphics::title(main = main)
  # Rose diagram: radius sqrt(density / scale), so that sector areas are proportional to counts.
  for (i in seq_len(bins)) {
    if (counts[i] > 0) {
      r <- sqrt(emp[i] / scale)
      arc <- seq(brk[i], brk[i + 1L], length.out = 16L)
      graphics::polygon(c(0, r * cos(arc), 0), c(0, r * sin(arc), 0), col = "grey85",
                        border = "grey40")
    }
  }
  graphics::lines(cos(grid), sin(grid))
  rf <- sqrt(f / scale)
  graphics::lines(rf * cos(grid), rf * sin(grid), col = "firebrick", lwd = 2)
  # The sample: dots stacked outwards on the circle, ties within 1/200 of a turn piled up.
  cell <- round(a / (.two_pi / 200))
  stack <- stats::ave(cell, cell, FUN = seq_along)
  rad <- 1.03 + min(0.03, 0.3 / max(stack)) * (stack - 1)
  graphics::points(rad * cos(a), rad * sin(a), pch = 20, cex = 0.6)
  graphics::text(c(1.45, 0, -1.45, 0), c(0, 1.45, 0, -1.45), c("0", "pi/2", "pi", "-pi/2"),
                 cex = 0.8)
  invisible(x)
}
