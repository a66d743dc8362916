# Maximum-likelihood fits of the four laws to a sample of angles. The von Mises fit is closed
# (mean direction, A1inv of the mean resultant length); the others maximise the sum of the
# package's log densities with nlminb, from moment estimates, with analytic gradients and
# Hessians (the Hessian at the optimum is also the observed information behind vcov()).

.law_names <- c(vm = "von Mises", lavm = "lavm", wrappedcauchy = "wrapped Cauchy",
                cardioid = "cardioid", wrappednormal = "wrapped normal")

# Each law's density, distribution function and generator at par = c(mu, second), in plain
# radians, and its median direction (the angle the fitted values report): read by plot(),
# residuals(), fitted() and watson_test()'s parametric bootstrap. A law circ_fit learns to fit
# gets a row here and in .law_names.
.law_dpr <- list(
  vm = list(d = function(x, p) dvm(x, p[[1L]], p[[2L]]),
            p = function(q, p) pvm(q, p[[1L]], p[[2L]]),
            r = function(n, p) rvm(n, p[[1L]], p[[2L]]),
            median = function(p) p[[1L]]),
  # tan(theta/2) = tan(phi/2) + mu maps the centred law's median phi = 0 to 2 atan(mu).
  lavm = list(d = function(x, p) dlavm(x, p[[1L]], p[[2L]]),
              p = function(q, p) plavm(q, p[[1L]], p[[2L]]),
              r = function(n, p) rlavm(n, p[[1L]], p[[2L]]),
              median = function(p) 2 * atan(p[[1L]])),
  wrappedcauchy = list(d = function(x, p) dwrappedcauchy(x, p[[1L]], p[[2L]]),
                       p = function(q, p) pwrappedcauchy(q, p[[1L]], p[[2L]]),
                       r = function(n, p) rwrappedcauchy(n, p[[1L]], p[[2L]]),
                       median = function(p) p[[1L]]),
  cardioid = list(d = function(x, p) dcardioid(x, p[[1L]], p[[2L]]),
                  p = function(q, p) pcardioid(q, p[[1L]], p[[2L]]),
                  r = function(n, p) rcardioid(n, p[[1L]], p[[2L]]),
                  median = function(p) p[[1L]]),
  wrappednormal = list(d = function(x, p) dwrappednormal(x, p[[1L]], rho = p[[2L]]),
                       p = function(q, p) pwrappednormal(q, p[[1L]], rho = p[[2L]]),
                       r = function(n, p) rwrappednormal(n, p[[1L]], rho = p[[2L]]),
                       median = function(p) p[[1L]])
)

# A mean resultant length that is zero up to the rounding of the sums of n cosines and sines:
# the sample has no mean direction.
.rbar_is_zero <- function(rbar, n) {
  is.finite(rbar) && rbar <= 4 * n * .Machine$double.eps
}

# A starting direction where the sample has a mean direction, else the axis of its second
# moment (Rbar = 0 leaves the first moment silent).
.start_direction <- function(x, m) {
  if (.rbar_is_zero(m$rbar, length(x))) {
    return(atan2(sum(sin(2 * x)), sum(cos(2 * x))) / 2)
  }
  m$mean
}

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
      c(.start_direction(x, m), min(max(m$rbar, 0.05), 0.95))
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
      c(.start_direction(x, m), min(max(m$rbar, 0.02), 0.45))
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
# log-likelihood there and the maximum. Failure to converge is an error in `call`.
.fit_numeric <- function(x, law, call) {
  m <- .fit_models[[law]]
  if (law != "lavm" && .rbar_is_zero(.circ_moments(x, FALSE)$rbar, length(x))) {
    # With Rbar = 0 the rho-derivative of the log-likelihood at rho = 0, 2 n Rbar cos(mean - mu),
    # vanishes for every mu, and the second derivative is <= 0 (cardioid: -4 sum cos^2; wrapped
    # Cauchy: 2 n (R2 cos(2 (mean2 - mu)) - 1), R2 the second-moment length): the uniform law is
    # a maximum (the only one for the cardioid, whose log-likelihood is concave in rho), and the
    # optimiser, started where mu is not identified, only meets a singular Hessian.
    return(list(par = c(NA_real_, 0), hess = matrix(NA_real_, 2L, 2L),
                loglik = -length(x) * .log_2pi, second = m$second, iterations = 0L,
                boundary = TRUE, message = "Rbar = 0"))
  }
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
      .law_names[[law]], opt$message), call = call))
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
  if (.rbar_is_zero(rbar, n)) {
    # No mean direction, and A1inv(0) = 0: the uniform law, whatever mu.
    return(list(par = c(NA_real_, 0), hess = -diag(c(0, n / 2)), loglik = -n * .log_2pi,
                second = "kappa", iterations = 0L, boundary = TRUE, message = "Rbar = 0"))
  }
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

# The fit of `law` to checked, finite radians: estimates (mu reduced to [-pi, pi) for the laws
# where it is an angle; NA where the fitted law is uniform, as it does not depend on mu), the
# Hessian, the maximum. Quiet: the caller words the warnings.
.fit_core <- function(x, law, bias, call) {
  fit <- if (law == "vm") .fit_vm(x, bias) else .fit_numeric(x, law, call)
  fit$uniform <- !is.na(fit$par[2L]) && fit$par[2L] == 0 &&
    (law != "vm" || identical(fit$message, "Rbar = 0"))
  if (fit$uniform) {
    fit$par[1L] <- NA_real_
  } else if (law != "lavm") {
    fit$par[1L] <- .angle_diff(fit$par[1L], 0)$hi
  }
  fit
}

# Missing values of a sample, handled as lm handles them (the record kept for print(), fitted()
# and residuals()); then the checks every fit and test makes. Returns list(x, na.action).
.sample_na <- function(x, na.action, call) {
  if (is.null(na.action)) {
    na.action <- getOption("na.action", "na.omit")
  }
  if (is.character(na.action) && length(na.action) == 1L) {
    na.action <- get(na.action, mode = "function")
  }
  if (!is.function(na.action)) {
    stop(simpleError("'na.action' must be a function or the name of one", call = call))
  }
  y <- na.action(x)
  rec <- attr(y, "na.action")
  y <- as.double(y)
  if (anyNA(y)) {
    stop(simpleError("'x' has missing values", call = call))
  }
  if (any(!is.finite(y))) {
    stop(simpleError("'x' has infinite values", call = call))
  }
  list(x = y, na.action = rec)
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
#' **Angles in, angles out.** `x` may be an object of class `"circular"` (package circular):
#' the fit reads it through its units, zero and rotation, and reports angles in the same frame.
#' `coef()`, `vcov()`, `confint()`, `summary()` and `print()` give \eqn{\mu}{mu} (and its
#' standard error) in the data's units, measured from the data's zero in the data's rotation;
#' the component `direction` and `fitted()` are `"circular"` objects like the data (as
#' `circular` returns them), so they can be handed to any function that takes angles. (A
#' number from `coef()` is no angle object: pass `fit$direction`, not `coef(fit)[["mu"]]`, to
#' [dvm()] and friends.) Plain numbers in give plain radians, counter-clockwise from east.
#'
#' **The lavm law is anchored at angle 0.** Its \eqn{\mu}{mu} is a shift of
#' \eqn{\tan(\theta/2)}{tan(theta/2)}, not an angle, and the law's shape depends on where
#' \eqn{\theta = 0}{theta = 0} lies: the package's own zero, east and counter-clockwise, whatever
#' the data's zero. Rotating the data changes the lavm fit and its log-likelihood (the von
#' Mises, wrapped Cauchy and cardioid fits only move their \eqn{\mu}{mu}). So an AIC
#' comparison of lavm with those laws holds for the frame the data are in, not for the
#' directions themselves; `circ_fit(x, "lavm")` says so in a message (class
#' `"ormathic_lavm_anchor"`, silenced by [suppressMessages()]).
#'
#' **Missing values** are handled as [stats::lm()] handles them: `na.action` (by default
#' `getOption("na.action")`, that is [stats::na.omit()]) drops them, the fit records which,
#' `print()` and `summary()` report how many, and with [stats::na.exclude()] `fitted()` and
#' `residuals()` are padded with NA in their places; [stats::na.fail()] makes them an error.
#' The tests ([rayleigh_test()], [kuiper_test()], [watson_test()]) follow the same rule.
#' Infinite angles are an error.
#'
#' **Boundaries.** A sample whose mean resultant length is 0 (to rounding) has no mean
#' direction: the von Mises and cardioid fits are then the uniform law (\eqn{\kappa = 0}{kappa = 0},
#' \eqn{\rho = 0}{rho = 0}), where \eqn{\mu}{mu} is undefined and given as NA, with a warning
#' saying so; the same holds for any fit that ends at \eqn{\kappa = 0}{kappa = 0} or
#' \eqn{\rho = 0}{rho = 0}. At the other boundaries (\eqn{\kappa = \infty}{kappa = Inf} for
#' coincident angles, \eqn{\rho = 1/2}{rho = 1/2} for the cardioid) the estimates are kept and
#' only the standard errors are missing, with a warning.
#'
#' `vcov()` is the inverse of the observed information (the negative Hessian of the
#' log-likelihood at the estimates); a parameter on the boundary of its range gets NA
#' variances. `confint()` gives Wald intervals: \eqn{\mu}{mu} and \eqn{\rho}{rho} on their own
#' scale (\eqn{\rho}{rho} clipped to its range), \eqn{\kappa}{kappa} on the log scale.
#' `summary()` collects estimates, standard errors, intervals, log-likelihood, AIC and the
#' sample size. `logLik()` makes [stats::AIC()] and [stats::BIC()] work (two parameters).
#' `fitted()` gives the fitted law's median direction for every angle (\eqn{\mu}{mu} for the
#' symmetric laws, \eqn{2\arctan\mu}{2 atan(mu)} for lavm); `residuals()` the probability
#' integral transform of the data under the fitted law (`type = "pit"`, uniform on
#' \eqn{[0, 1)} if the law is right; the values behind [watson_test()]) or the angle from the
#' median direction (`type = "angle"`, reduced to a half turn either side, in the data's units
#' and rotation).
#'
#' `plot()` draws the sample on the unit circle, its histogram and the fitted density, in the
#' data's frame: compass bearings (template `"geographics"`) north up and clockwise, clock data
#' as a clock, the axis labelled in the data's units. `hist = "rose"` draws the histogram as a
#' rose diagram from the centre, with the density on the same scale (both with radius the
#' square root of the density, so that areas are probabilities); `hist = "bars"` as bars
#' standing on the circle, with the density drawn outwards from the circle; `hist = "none"`
#' leaves it out.
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`. For the methods,
#'   a `"circ_fit"` (or `"summary.circ_fit"`) object.
#' @param law The law: `"vm"` (von Mises), `"lavm"`, `"wrappedcauchy"`, `"cardioid"` or
#'   `"wrappednormal"` (fitted as `mu` and `rho`, see [dwrappednormal()]).
#' @param bias Logical; for `"vm"` only, apply Best and Fisher's correction to
#'   \eqn{\hat\kappa}{kappa}.
#' @param na.action A function (or its name) that handles missing values, as for
#'   [stats::lm()]; by default `getOption("na.action")`.
#' @return An object of class `"circ_fit"`: a list with `coefficients` (named `mu` and `kappa`,
#'   or `mu` and `rho`, in plain radians; `coef()` gives them in the data's frame), `vcov`
#'   (likewise in radians), `loglik`, `n` (the angles used), `law`, `bias`, `data` (those
#'   angles in radians), `direction` (the fitted median direction, an angle like the data),
#'   `template` (the data's `"circularp"` attribute, or NULL), `na.action`, `iterations`,
#'   `message` and `call`.
#' @references
#' Best, D. J. and Fisher, N. I. (1981). The bias of the maximum likelihood estimators of the
#' von Mises-Fisher concentration parameters. *Communications in Statistics - Simulation and
#' Computation* 10(5), 493--502.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 5.3.
#' @seealso [A1inv()], [circ_mean()], [watson_test()], [dvm()], [dwrappedcauchy()], [dlavm()].
#' @importFrom stats coef confint logLik nobs vcov fitted residuals
#' @examples
#' set.seed(1)
#' x <- rvm(50, mu = 1, kappa = 4)
#' fit <- circ_fit(x)
#' fit
#' summary(fit)
#' confint(fit)
#' AIC(fit, circ_fit(x, "wrappedcauchy"))
#' plot(fit)
#' circ_fit(c(x, NA))                          # NA dropped and reported
#' if (requireNamespace("circular", quietly = TRUE)) {
#'   bearings <- circular::circular(c(10, 25, 350, 5, 40, 15), units = "degrees",
#'                                  template = "geographics")
#'   fb <- circ_fit(bearings)
#'   fb$direction                              # in degrees, clockwise from north
#'   plot(fb, hist = "bars")
#' }
#' @export
circ_fit <- function(x, law = c("vm", "lavm", "wrappedcauchy", "cardioid", "wrappednormal"),
                     bias = FALSE, na.action) {
  tmpl <- .angle_template(x)
  x <- .check_angle(x, "x")
  law <- .match_arg(law, "law")
  bias <- .check_flag(bias, "bias")
  s <- .sample_na(x, if (missing(na.action)) NULL else na.action, sys.call())
  x <- s$x
  if (length(x) < 2L) {
    stop(simpleError("at least two angles are needed", call = sys.call()))
  }
  if (bias && law != "vm") {
    stop(simpleError("the bias correction is available for law \"vm\" only", call = sys.call()))
  }
  fit <- .fit_core(x, law, bias, sys.call())
  par <- fit$par
  names(par) <- c("mu", fit$second)
  info <- -fit$hess
  v <- matrix(NA_real_, 2L, 2L)
  if (fit$uniform) {
    warning(simpleWarning(sprintf(paste0(
      "%s = 0%s: the fitted law is the uniform law, on the boundary of the parameter space, ",
      "where mu is undefined (NA); no standard errors"), fit$second,
      if (identical(fit$message, "Rbar = 0")) " (the sample's mean resultant length is 0)" else ""),
      call = sys.call()))
  } else if (fit$boundary) {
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
  if (law == "lavm" && !fit$uniform) {
    message(structure(class = c("ormathic_lavm_anchor", "message", "condition"), list(
      message = paste0(
        "the lavm law is anchored at angle 0 (east, counter-clockwise, whatever the data's ",
        "zero): rotating the data changes this fit and its AIC, so compare it by AIC with ",
        "rotation-invariant laws only in this frame\n"),
      call = sys.call())))
  }
  dimnames(v) <- list(names(par), names(par))
  object <- structure(list(coefficients = par, vcov = v, loglik = fit$loglik, n = length(x),
                           law = law, bias = bias, data = x, direction = NULL, template = tmpl,
                           na.action = s$na.action, iterations = fit$iterations,
                           message = fit$message, call = match.call()),
                      class = "circ_fit")
  object$direction <- .as_angle_out(.fit_direction(object), tmpl)
  object
}

# The fitted law's median direction in plain radians, in [-pi, pi); NA for the uniform law.
.fit_direction <- function(object) {
  par <- object$coefficients
  if (is.na(par[[1L]])) NA_real_ else .angle_diff(.law_dpr[[object$law]]$median(par), 0)$hi
}

# The Jacobian of the coefficients in the data's frame with respect to the plain ones: mu
# scaled to the data's units and negated for a clockwise frame (lavm's mu is no angle).
.coef_jacobian <- function(object) {
  s <- if (object$law == "lavm") 1 else .angle_scale(object$template)
  c(s, 1)
}

.na_note <- function(na) {
  if (is.null(na)) NULL else stats::naprint(na)
}

#' @rdname circ_fit
#' @param object A `"circ_fit"` object.
#' @param ... Further arguments: ignored, except for `plot()` (passed to [graphics::plot.window()]).
#' @export
print.circ_fit <- function(x, ...) {
  na <- .na_note(x$na.action)
  cat(sprintf("Maximum-likelihood fit of the %s law to %d angles%s%s\n", .law_names[[x$law]],
              x$n, if (x$bias) " (kappa corrected for bias)" else "",
              if (is.null(na)) "" else sprintf(" (%s)", na)))
  frame <- .angle_frame_text(x$template)
  if (!is.null(frame) && x$law != "lavm") {
    cat(sprintf("mu in %s\n", frame))
  }
  cat("\n")
  tab <- cbind(Estimate = coef(x), `Std. Error` = sqrt(diag(vcov(x))))
  print(tab, digits = 6L)
  cat(sprintf("\nlog-likelihood %.6g, AIC %.6g\n", x$loglik, -2 * x$loglik + 4))
  if (x$law == "lavm") {
    cat("(the lavm law depends on where angle 0 is: see ?circ_fit)\n")
  }
  invisible(x)
}

#' @rdname circ_fit
#' @export
coef.circ_fit <- function(object, ...) {
  par <- object$coefficients
  if (object$law != "lavm" && !is.null(object$template)) {
    par[1L] <- .angle_values(par[[1L]], object$template)
  }
  par
}

#' @rdname circ_fit
#' @export
vcov.circ_fit <- function(object, ...) {
  j <- .coef_jacobian(object)
  object$vcov * outer(j, j)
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
  est <- coef(object)
  se <- sqrt(diag(vcov(object)))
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
#' @export
summary.circ_fit <- function(object, level = 0.95, ...) {
  est <- coef(object)
  tab <- cbind(Estimate = est, `Std. Error` = sqrt(diag(vcov(object))),
               confint(object, level = level))
  ll <- logLik(object)
  structure(list(call = object$call, law = object$law, n = object$n, bias = object$bias,
                 coefficients = tab, loglik = object$loglik, aic = stats::AIC(ll),
                 bic = stats::BIC(ll), level = level, template = object$template,
                 na.action = object$na.action),
            class = "summary.circ_fit")
}

#' @rdname circ_fit
#' @export
print.summary.circ_fit <- function(x, ...) {
  cat("\nCall:\n", paste(deparse(x$call), collapse = "\n"), "\n\n", sep = "")
  na <- .na_note(x$na.action)
  cat(sprintf("%s law, %d angles%s%s\n", .law_names[[x$law]], x$n,
              if (x$bias) ", kappa corrected for bias" else "",
              if (is.null(na)) "" else sprintf(" (%s)", na)))
  frame <- .angle_frame_text(x$template)
  if (!is.null(frame) && x$law != "lavm") {
    cat(sprintf("mu in %s\n", frame))
  }
  cat(sprintf("\nCoefficients (Wald intervals; %s):\n",
              if (rownames(x$coefficients)[2L] == "kappa") "kappa's on the log scale"
              else "rho's clipped to its range"))
  print(x$coefficients, digits = 5L)
  cat(sprintf("\nLog-likelihood: %.6g (df = 2), AIC: %.6g, BIC: %.6g\n", x$loglik, x$aic, x$bic))
  if (x$law == "lavm") {
    cat(paste0("The lavm law is anchored at angle 0 (east, counter-clockwise): rotating the data\n",
               "changes the fit and its AIC.\n"))
  }
  invisible(x)
}

#' @rdname circ_fit
#' @export
fitted.circ_fit <- function(object, ...) {
  .as_angle_out(stats::napredict(object$na.action, rep(.fit_direction(object), object$n)),
                object$template)
}

#' @rdname circ_fit
#' @param type For `residuals()`: `"pit"` (the probability integral transform) or `"angle"`.
#' @export
residuals.circ_fit <- function(object, type = c("pit", "angle"), ...) {
  type <- .match_arg(type, "type")
  x <- object$data
  par <- object$coefficients
  r <- if (type == "pit") {
    if (is.na(par[[1L]])) .circle_fraction(x) else as.numeric(.law_dpr[[object$law]]$p(x, par))
  } else {
    .angle_diff(x, .fit_direction(object))$hi * .angle_scale(object$template)
  }
  stats::naresid(object$na.action, r)
}

# The frame of a plot: the screen angle (radians counter-clockwise from east, where the
# package's angles already place every point) of four round values of the data's frame, and
# their labels in the data's units.
.plot_axis <- function(tmpl) {
  if (is.null(tmpl)) {
    return(list(at = c(0, .pi_d / 2, .pi_d, -.pi_d / 2), labels = c("0", "pi/2", "pi", "-pi/2")))
  }
  turn <- c(radians = 2 * pi, degrees = 360, hours = 24)[[tmpl$units]]
  v <- turn * (0:3) / 4
  at <- .check_angle(structure(v, circularp = tmpl, class = c("circular", "numeric")), "v")
  labels <- switch(tmpl$units,
    radians = c("0", "pi/2", "pi", "3pi/2"),
    degrees = paste0(format(v), "\u00b0"),
    hours = paste0(format(v), "h"))
  if (tmpl$template == "geographics") {
    labels <- paste(c("N", "E", "S", "W"), trimws(labels))
  }
  list(at = at, labels = trimws(labels))
}

#' @rdname circ_fit
#' @param bins Number of sectors of the histogram.
#' @param hist How the histogram is drawn: `"rose"` (sectors from the centre), `"bars"` (bars
#'   on the circle) or `"none"`.
#' @param main Title; by default the law and its estimates.
#' @export
plot.circ_fit <- function(x, bins = 24L, hist = c("rose", "bars", "none"), main = NULL, ...) {
  hist <- .match_arg(hist, "hist")
  theta <- x$data
  n <- x$n
  par <- x$coefficients
  axis <- .plot_axis(x$template)
  # Sectors start at the data's zero, so that a compass rose has a sector edge at north.
  start <- if (is.null(x$template)) -.pi_d else axis$at[[1L]]
  grid <- start + seq(0, .two_pi, length.out = 721L)
  f <- if (is.na(par[[1L]])) rep(1 / .two_pi, length(grid)) else .law_dpr[[x$law]]$d(grid, par)
  f <- as.numeric(f)
  f[!is.finite(f)] <- NA
  brk <- start + seq(0, .two_pi, length.out = bins + 1L)
  rel <- (.angle_diff(theta, start)$hi + .two_pi) %% .two_pi
  counts <- tabulate(findInterval(start + rel, brk, rightmost.closed = TRUE), bins)
  emp <- counts / (n * (.two_pi / bins))
  scale <- max(c(f, if (hist != "none") emp), na.rm = TRUE)
  if (is.null(main)) {
    shown <- coef(x)
    main <- sprintf("%s: %s", .law_names[[x$law]],
                    paste(sprintf("%s = %.3g", names(shown), shown), collapse = ", "))
  }
  graphics::plot.new()
  graphics::plot.window(xlim = c(-1.6, 1.6), ylim = c(-1.6, 1.6), asp = 1, ...)
  graphics::title(main = main)
  sector <- function(i, r0, r1) {
    arc <- seq(brk[i], brk[i + 1L], length.out = 16L)
    graphics::polygon(c(r0 * cos(arc), rev(r1 * cos(arc))), c(r0 * sin(arc), rev(r1 * sin(arc))),
                      col = "grey85", border = "grey40")
  }
  # Rose: radius sqrt(density / scale), so that sector areas are proportional to counts. Bars:
  # length proportional to the density, outwards from the circle, the density curve likewise.
  if (hist == "bars") {
    h <- 0.4 / scale
    for (i in which(counts > 0)) sector(i, 1, 1 + h * emp[i])
    rf <- 1 + h * f
  } else {
    if (hist == "rose") {
      for (i in which(counts > 0)) sector(i, 0, sqrt(emp[i] / scale))
    }
    rf <- sqrt(f / scale)
  }
  graphics::lines(cos(grid), sin(grid))
  graphics::lines(rf * cos(grid), rf * sin(grid), col = "firebrick", lwd = 2)
  # The sample: dots stacked on the circle (inwards under bars), ties within 1/200 of a turn
  # piled up.
  a <- .angle_diff(theta, 0)$hi
  cell <- round(a / (.two_pi / 200))
  stack <- stats::ave(cell, cell, FUN = seq_along)
  step <- min(0.03, 0.3 / max(stack)) * (stack - 1)
  rad <- if (hist == "bars") 0.97 - step else 1.03 + step
  graphics::points(rad * cos(a), rad * sin(a), pch = 20, cex = 0.6)
  graphics::text(1.52 * cos(axis$at), 1.52 * sin(axis$at), axis$labels, cex = 0.8)
  invisible(x)
}
