# Sample summaries of angles. The circular variance is formed as the mean of 2 sin^2 of the
# deviations from the mean direction, which equals 1 - Rbar but keeps its digits for
# concentrated samples, where 1 - Rbar cancels.

# Mean direction, mean resultant length and circular variance of checked angles, missing values
# removed when na.rm is TRUE and otherwise propagated as mean() propagates them.
.circ_moments <- function(x, na.rm) {
  if (na.rm) {
    x <- x[!is.na(x)]
  }
  n <- length(x)
  if (n == 0L) {
    return(list(mean = NaN, rbar = NaN, var = NaN))
  }
  if (anyNA(x)) {
    v <- sum(x)
    return(list(mean = v, rbar = v, var = v))
  }
  cs <- sum(cos(x))
  sn <- sum(sin(x))
  rbar <- sqrt(cs * cs + sn * sn) / n
  if (rbar == 0 || !is.finite(rbar)) {
    return(list(mean = NaN, rbar = rbar, var = 1 - rbar))
  }
  m <- atan2(sn, cs)
  s <- sin((x - m) / 2)
  list(mean = m, rbar = rbar, var = min(1, 2 * sum(s * s) / n))
}

#' Summaries of a sample of angles
#'
#' The mean direction, the mean resultant length, the circular variance and the circular standard
#' deviation of a sample of angles.
#'
#' With \eqn{\bar C = n^{-1}\sum\cos\theta_i}{C = mean(cos(theta))} and
#' \eqn{\bar S = n^{-1}\sum\sin\theta_i}{S = mean(sin(theta))}, the mean resultant length is
#' \eqn{\bar R = \sqrt{\bar C^2 + \bar S^2}}{Rbar = sqrt(C^2 + S^2)} and the mean direction
#' \eqn{\bar\theta = \mathrm{atan2}(\bar S, \bar C)}{atan2(S, C)}, in \eqn{(-\pi, \pi]}. The
#' circular variance \eqn{1 - \bar R}{1 - Rbar} is computed as
#' \eqn{n^{-1}\sum 2\sin^2((\theta_i - \bar\theta)/2)}{mean(2 sin((theta - mean direction)/2)^2)},
#' which is the same number but keeps its relative accuracy for concentrated samples; the
#' circular standard deviation is \eqn{\sqrt{-2\log\bar R}}{sqrt(-2 log Rbar)}, computed from the
#' variance as \eqn{\sqrt{-2\,\mathrm{log1p}(-V)}}{sqrt(-2 log1p(-V))}.
#'
#' @param x Vector of angles in radians, or an object of class `"circular"` (converted to
#'   radians measured counter-clockwise from zero through its attributes).
#' @param na.rm Logical; if `TRUE` missing values are removed first. Summaries follow
#'   [mean()]: a missing value gives NA unless `na.rm = TRUE`. Fits and tests, which report
#'   how many angles they used, follow [stats::lm()] instead (argument `na.action`, see
#'   [circ_fit()]).
#' @return A single number; for `circ_mean` of a `"circular"` object, a `"circular"` object
#'   with the data's units, template, zero, rotation and modulo (as `circular`'s
#'   `mean.circular` returns it), otherwise plain radians in \eqn{(-\pi, \pi]}. An empty sample gives NaN (as `mean(numeric(0))`), as does the mean
#'   direction of a sample with \eqn{\bar R = 0}{Rbar = 0}, where it is undefined; there the
#'   circular standard deviation is `Inf`. A missing value without `na.rm = TRUE` gives NA (NaN
#'   for NaN).
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Sections 2.2 and 2.3.
#' @seealso [circ_fit()], [A1inv()].
#' @examples
#' x <- c(0.1, 0.3, -0.2, 6.2)
#' circ_mean(x)
#' circ_rbar(x)
#' circ_var(x)
#' circ_sd(x)
#' circ_mean(c(0, pi))          # Rbar = 0: no mean direction
#' @name circ_summaries
NULL

#' @rdname circ_summaries
#' @export
circ_mean <- function(x, na.rm = FALSE) {
  tmpl <- .angle_template(x)
  x <- .check_angle(x, "x")
  na.rm <- .check_flag(na.rm, "na.rm")
  .as_angle_out(.circ_moments(x, na.rm)$mean, tmpl)
}

#' @rdname circ_summaries
#' @export
circ_rbar <- function(x, na.rm = FALSE) {
  x <- .check_angle(x, "x")
  na.rm <- .check_flag(na.rm, "na.rm")
  .circ_moments(x, na.rm)$rbar
}

#' @rdname circ_summaries
#' @export
circ_var <- function(x, na.rm = FALSE) {
  x <- .check_angle(x, "x")
  na.rm <- .check_flag(na.rm, "na.rm")
  .circ_moments(x, na.rm)$var
}

#' @rdname circ_summaries
#' @export
circ_sd <- function(x, na.rm = FALSE) {
  x <- .check_angle(x, "x")
  na.rm <- .check_flag(na.rm, "na.rm")
  v <- .circ_moments(x, na.rm)$var
  sqrt(-2 * log1p(-v))
}
