# Methods of the "lavm_fit" object: they only read it (predictions solve with the factors the
# fit kept at its integration points).

#' @rdname lavm_fit
#' @param x,object A `"lavm_fit"` object.
#' @param digits Significant digits printed.
#' @export
print.lavm_fit <- function(x, digits = 4L, ...) {
  cat("Bayesian lavm regression (", .lavm_link_names[x$settings$lavm.link + 1L], " link), ",
      x$n, " angles\n", sep = "")
  if (length(x$sizes) > 0L) {
    cat("Random intercepts:", paste(sprintf("%s (%d levels)", names(x$sizes), x$sizes),
                                    collapse = ", "), "\n")
  }
  cat("\nFixed effects (posterior mean and sd):\n")
  print(x$fixed[, c("mean", "sd")], digits = digits)
  cat("\nHyperparameters (posterior mean and sd):\n")
  print(x$hyper[, c("mean", "sd")], digits = digits)
  cat(sprintf("\nlog marginal likelihood %.6g\n", x$mlik))
  invisible(x)
}

.lavm_link_names <- c("tangent-half-angle", "logit", "probit")

#' @rdname lavm_fit
#' @export
summary.lavm_fit <- function(object, ...) {
  structure(list(call = object$call, fixed = object$fixed, hyper = object$hyper,
                 mlik = object$mlik, n = object$n, sizes = object$sizes,
                 link = .lavm_link_names[object$settings$lavm.link + 1L],
                 strategy = object$points$strategy, points = length(object$points$weights)),
            class = "summary.lavm_fit")
}

#' @export
print.summary.lavm_fit <- function(x, digits = 4L, ...) {
  cat("Call:\n")
  print(x$call)
  cat(sprintf("\n%d angles, %s link", x$n, x$link))
  if (length(x$sizes) > 0L) {
    cat(";", paste(sprintf("%d levels of %s", x$sizes, names(x$sizes)), collapse = ", "))
  }
  cat("\n\nFixed effects:\n")
  print(x$fixed, digits = digits)
  cat("\nHyperparameters:\n")
  print(x$hyper, digits = digits)
  cat(sprintf("\nIntegration over the hyperparameters: %s, %d points\n", x$strategy, x$points))
  cat(sprintf("log marginal likelihood %.6g\n", x$mlik))
  invisible(x)
}

#' @rdname lavm_fit
#' @export
coef.lavm_fit <- function(object, ...) {
  stats::setNames(object$fixed$mean, rownames(object$fixed))
}

#' @rdname lavm_fit
#' @export
logLik.lavm_fit <- function(object, ...) {
  structure(object$mlik, df = object$p + length(object$mode$psi), nobs = object$n,
            class = "logLik")
}

#' @rdname lavm_fit
#' @export
nobs.lavm_fit <- function(object, ...) {
  object$n
}
