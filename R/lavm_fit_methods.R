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

# The posterior mean of the latent vector: the mixture over the integration points.
.lavm_latent_mean <- function(object) {
  as.vector(object$points$latent_mean %*% object$points$weights)
}

#' @rdname lavm_fit
#' @export
ranef <- function(object, ...) {
  UseMethod("ranef")
}

#' @rdname lavm_fit
#' @export
ranef.lavm_fit <- function(object, ...) {
  ends <- cumsum(c(object$p, object$sizes))
  w <- object$points$weights
  out <- lapply(seq_along(object$sizes), function(g) {
    rows <- (ends[g] + 1L):ends[g + 1L]
    tab <- .lavm_mix_table(object$points$latent_mean[rows, , drop = FALSE],
                           object$points$latent_sd[rows, , drop = FALSE], w, with_mode = FALSE)
    tab$mode <- NULL
    rownames(tab) <- object$groups[[g]]
    tab
  })
  stats::setNames(out, names(object$sizes))
}

#' @rdname lavm_fit
#' @param type `"direction"`: angles in \eqn{(-\pi, \pi)}{(-pi, pi)}, the direction each linear
#'   predictor points to (the inverse link: \eqn{2\arctan\eta}{2 atan(eta)},
#'   \eqn{2\pi\,\mathrm{plogis}(\eta) - \pi}{2 pi plogis(eta) - pi} or \eqn{2\pi\Phi(\eta) -
#'   \pi}{2 pi pnorm(eta) - pi}); `"link"`: the linear predictors.
#' @export
fitted.lavm_fit <- function(object, type = c("direction", "link"), ...) {
  type <- match.arg(type)
  eta <- as.vector(object$A %*% .lavm_latent_mean(object))
  v <- if (type == "link") eta else .lavm_inverse_link(eta, object$settings$lavm.link)
  stats::naresid(object$na.action, v)
}

# The sparse design rows of new data: fixed effects as the fit's terms make them, each random
# intercept whose level the fit knows (a level it does not know, or a grouping variable absent
# from the data, contributes nothing: the population-level prediction).
.lavm_new_design <- function(object, newdata) {
  tt <- stats::delete.response(object$terms)
  mf <- stats::model.frame(tt, newdata, na.action = stats::na.pass, xlev = object$xlevels)
  X <- stats::model.matrix(tt, mf, contrasts.arg = object$contrasts)
  n <- nrow(X)
  ok <- stats::complete.cases(X)
  X[!ok, ] <- 0
  blocks <- list(methods::as(methods::as(X, "CsparseMatrix"), "generalMatrix"))
  for (g in names(object$sizes)) {
    e <- object$group_exprs[[g]]
    vals <- if (all(all.vars(e) %in% names(newdata))) {
      as.character(.lavm_group_values(e, newdata, environment(object$formula)))
    } else {
      rep(NA_character_, n)
    }
    j <- match(vals, object$groups[[g]])
    has <- which(!is.na(j))
    blocks[[g]] <- Matrix::sparseMatrix(i = has, j = j[has], x = 1,
                                        dims = c(n, length(object$groups[[g]])))
  }
  list(A = methods::as(do.call(cbind, blocks), "generalMatrix"), ok = ok)
}

#' @rdname lavm_fit
#' @param newdata A data frame of covariates (and grouping variables) to predict at; by default
#'   the fit's own observations.
#' @param level Probability of the equal-tailed credible intervals.
#' @export
predict.lavm_fit <- function(object, newdata, type = c("direction", "link"), level = 0.95, ...) {
  type <- match.arg(type)
  if (!is.numeric(level) || length(level) != 1L || !(level > 0 && level < 1)) {
    stop("'level' must be a single number in (0, 1)")
  }
  if (missing(newdata) || is.null(newdata)) {
    A <- object$A
    ok <- rep(TRUE, nrow(A))
  } else {
    nd <- .lavm_new_design(object, newdata)
    A <- nd$A
    ok <- nd$ok
  }
  pts <- object$points
  w <- pts$weights
  M <- as.matrix(A %*% pts$latent_mean)
  S <- sqrt(vapply(pts$factors, function(L) .lavm_quad_var(L, Matrix::t(A)), numeric(nrow(A))))
  S <- matrix(S, nrow(A))
  mean <- as.vector(M %*% w)
  sd <- sqrt(pmax(as.vector((S * S + M * M) %*% w) - mean * mean, 0))
  probs <- c((1 - level) / 2, 0.5, (1 + level) / 2)
  q <- vapply(probs, function(p) .lavm_mix_quantile(M, S, w, p, mean, sd), numeric(nrow(A)))
  q <- matrix(q, nrow(A))
  out <- if (type == "link") {
    data.frame(fit = mean, sd = sd, lower = q[, 1L], upper = q[, 3L])
  } else {
    link <- object$settings$lavm.link
    data.frame(fit = .lavm_inverse_link(q[, 2L], link), lower = .lavm_inverse_link(q[, 1L], link),
               upper = .lavm_inverse_link(q[, 3L], link))
  }
  out[!ok, ] <- NA
  if (!missing(newdata) && !is.null(newdata)) rownames(out) <- rownames(newdata)
  out
}

#' @rdname lavm_fit
#' @export
plot.lavm_fit <- function(x, ...) {
  fixed <- x$fixed
  w <- x$points$weights
  panels <- nrow(fixed) + length(x$hyper_grids)
  cols <- min(panels, 3L)
  old <- graphics::par(mfrow = c(ceiling(panels / cols), cols), mar = c(4, 4, 2, 1))
  on.exit(graphics::par(old))
  for (j in seq_len(nrow(fixed))) {
    m <- x$points$latent_mean[j, ]
    s <- x$points$latent_sd[j, ]
    grid <- seq(min(m - 4 * s), max(m + 4 * s), length.out = 401L)
    dens <- vapply(grid, function(v) sum(w * stats::dnorm(v, m, s)), 0)
    graphics::plot(grid, dens, type = "l", xlab = rownames(fixed)[j], ylab = "density",
                   main = rownames(fixed)[j], ...)
    graphics::abline(v = unlist(fixed[j, c("0.025quant", "0.975quant")]), lty = 3)
  }
  for (nm in names(x$hyper_grids)) {
    g <- x$hyper_grids[[nm]]
    v <- exp(g$t)
    dens <- exp(g$logdens - g$t - max(g$logdens - g$t))
    keep <- dens > 1e-6
    dens <- dens / sum(0.5 * diff(v) * (dens[-1L] + dens[-length(dens)]))
    graphics::plot(v[keep], dens[keep], type = "l", xlab = nm, ylab = "density", main = nm, ...)
    graphics::abline(v = unlist(x$hyper[nm, c("0.025quant", "0.975quant")]), lty = 3)
  }
  invisible(x)
}
