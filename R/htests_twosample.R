# Tests comparing two or more samples of angles, as "htest" objects: Watson's two-sample U2,
# the Watson-Williams test of equal mean directions and the Wheeler-Watson uniform-scores test.
# The rank tests (U2, uniform scores) are permutation tests: their statistics depend only on how
# the labels are arranged around the circle, so under the null hypothesis every arrangement is
# equally likely and the exact p-value is a count over all of them where there are few enough.

# Arrangements enumerated at most (about 0.1 s); beyond, the limiting law or random ones.
.perm_exact_max <- 2e5

# Checked angles of several groups: x and group of one length, complete cases kept. Returns the
# angles and the group as a factor without empty levels. Errors name the user's call.
.group_angles <- function(x, group, call, min_groups = 2L) {
  if (length(group) != length(x)) {
    stop(simpleError("'x' and 'group' must have the same length", call = call))
  }
  ok <- !is.na(x) & !is.na(group)
  x <- x[ok]
  group <- factor(group[ok])
  if (any(!is.finite(x))) {
    stop(simpleError("'x' has infinite values", call = call))
  }
  if (nlevels(group) < min_groups) {
    stop(simpleError(sprintf("at least %d groups with non-missing angles are needed", min_groups),
                     call = call))
  }
  list(x = x, group = group)
}

# Watson's U2 for the label arrangements in the columns of `lab` (n x m logical, TRUE for the
# first sample, rows in the order of the pooled sample around the circle): with a_i and b_i
# the counts of each sample among the first i, d_i = b_i/n2 - a_i/n1 and
# U2 = n1 n2/n^2 sum (d_i - mean d)^2. The cumulative counts run down the rows, one vector
# operation per row.
.u2_two <- function(lab) {
  lab <- as.matrix(lab)
  n <- nrow(lab)
  n1 <- sum(lab[, 1L])
  n2 <- n - n1
  a <- lab
  if (n > 1L) {
    for (i in 2:n) {
      a[i, ] <- a[i - 1L, ] + lab[i, ]
    }
  }
  d <- (seq_len(n) - a) / n2 - a / n1
  d <- d - rep(colMeans(d), each = n)
  n1 * n2 / n^2 * colSums(d * d)
}

# Label matrices (n x m) of every arrangement of n1 labels among n places, or of B random ones.
.arrangements <- function(n, n1, B = NULL) {
  if (is.null(B)) {
    pos <- utils::combn(n, n1)
  } else {
    pos <- vapply(seq_len(B), function(i) sort(sample.int(n, n1)), integer(n1))
    pos <- matrix(pos, nrow = n1)
  }
  lab <- matrix(FALSE, n, ncol(pos))
  lab[cbind(as.vector(pos), rep(seq_len(ncol(pos)), each = n1))] <- TRUE
  lab
}

# The share of statistics at least the observed one. Statistics of arrangements that are the
# same up to rounding count as equal (a relative 1e-10, far above the rounding of the sums).
.perm_share <- function(all, obs) {
  mean(all >= obs - 1e-10 * abs(obs))
}

#' Watson's two-sample test
#'
#' Tests whether two samples of angles come from the same law, with Watson's two-sample
#' \eqn{U^2}{U2}.
#'
#' The statistic is \eqn{U^2 = \frac{n_1 n_2}{n^2}\sum_i (d_i - \bar d)^2}{U2 = n1 n2/n^2 sum (d_i
#' - dbar)^2}, \eqn{d_i}{d_i} the difference of the two empirical distribution functions at the
#' \eqn{i}{i}th angle of the pooled sample (as circular's `watson.two.test`). It depends only on
#' the order of the two samples' labels around the circle, so under the null hypothesis its law
#' is that of a random arrangement of the labels, free of the common law. The p-value:
#' \itemize{
#'   \item exact, the share of all \eqn{\binom{n}{n_1}}{choose(n, n1)} arrangements whose
#'     statistic reaches the observed one, when there are at most 200000 of them (for example
#'     \eqn{n_1 = n_2 \le 10}{n1 = n2 <= 10});
#'   \item otherwise a Monte Carlo permutation p-value from `B` random arrangements,
#'     \eqn{(1 + \#\{U^2_b \ge U^2\})/(B + 1)}{(1 + #(U2_b >= U2))/(B + 1)}, by default
#'     (`B = NULL`) with 9999 arrangements where the smaller sample has fewer than 25 angles
#'     (reproducible with [set.seed()]; its standard error is below 0.0022 at p = 0.05);
#'   \item otherwise (by default where both samples have 25 angles or more, or with `B = 0`)
#'     the limiting law of \eqn{U^2}{U2}, the law of the one-sample statistic (Watson 1962),
#'     evaluated as in [watson_test()]. In simulations of the null hypothesis (6000 pairs of
#'     uniform samples) its rejection rates at 1, 5 and 10 % were within 1.5 standard errors of
#'     the level from 30 angles a sample on; at 15 and 20 angles a sample they were off by 3
#'     standard errors (10 % rejected 11.5 % of the time at 15), which is why smaller samples
#'     get permutations.
#' }
#' circular reports only a range read from a table of the limiting law's critical values.
#' Tied angles are ordered as they come (first sample first), as circular orders them.
#'
#' @param x,y Vectors of angles in radians, or objects of class `"circular"`. Missing values
#'   are removed.
#' @param B Number of random arrangements for a Monte Carlo p-value where the exact one would
#'   enumerate more than 200000; 0 uses the limiting law there; `NULL` (default) chooses
#'   (see Details).
#' @return An object of class `"htest"` with the statistic `U2`, `parameter` (the sample sizes)
#'   and the p-value, with `method` naming how it was obtained.
#' @references
#' Watson, G. S. (1962). Goodness-of-fit tests on a circle. II. *Biometrika* 49, 57--63.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 8.3.
#' @seealso [wheeler_watson_test()], [watson_williams_test()], [watson_test()].
#' @examples
#' set.seed(1)
#' watson_two_test(rvm(8, 0, 2), rvm(9, 1.5, 2))      # exact
#' watson_two_test(rvm(40, 0, 2), rvm(50, 0.5, 2))    # limiting law
#' @export
watson_two_test <- function(x, y, B = NULL) {
  dname <- paste(deparse1(substitute(x)), "and", deparse1(substitute(y)))
  x <- .check_angle(x, "x")
  y <- .check_angle(y, "y")
  if (!is.null(B)) {
    B <- .check_numeric(B, "B")
    if (length(B) != 1L || is.na(B) || B < 0 || B > 1e7) {
      stop(simpleError("'B' must be a single number of permutations in [0, 1e7]",
                       call = sys.call()))
    }
  }
  x <- x[!is.na(x)]
  y <- y[!is.na(y)]
  if (any(!is.finite(c(x, y)))) {
    stop(simpleError("'x' and 'y' must not have infinite values", call = sys.call()))
  }
  if (length(x) < 1L || length(y) < 1L) {
    stop(simpleError("each sample needs at least one non-missing angle", call = sys.call()))
  }
  n1 <- length(x)
  n2 <- length(y)
  n <- n1 + n2
  a <- .circle_fraction(c(x, y))
  lab <- (seq_len(n) <= n1)[order(a)]
  u2 <- .u2_two(lab)
  if (is.null(B)) {
    B <- if (min(n1, n2) < 25L) 9999 else 0
  }
  if (choose(n, n1) <= .perm_exact_max) {
    p <- .perm_share(.u2_two(.arrangements(n, n1)), u2)
    how <- "exact permutation p-value"
  } else if (B > 0) {
    all <- .u2_two(.arrangements(n, n1, as.integer(B)))
    p <- (1 + sum(all >= u2 - 1e-10 * u2)) / (B + 1)
    how <- sprintf("Monte Carlo permutation p-value, %d arrangements", as.integer(B))
  } else {
    p <- .watson_upper(u2)
    how <- "limiting law"
  }
  structure(list(statistic = c(U2 = u2), parameter = c(n1 = n1, n2 = n2), p.value = p,
                 method = sprintf("Watson's two-sample test of homogeneity (%s)", how),
                 data.name = dname, alternative = "the two samples come from different laws"),
            class = "htest")
}

#' Watson-Williams test of equal mean directions
#'
#' Tests whether samples of angles from von Mises laws with a common concentration have one
#' mean direction.
#'
#' With \eqn{q}{q} groups of sizes \eqn{n_g}{n_g}, resultant lengths \eqn{R_g}{R_g}, and
#' \eqn{R}{R} the resultant length of the pooled sample, the statistic is
#' \deqn{F = \left(1 + \frac{3}{8\hat\kappa}\right)\frac{(n - q)(\sum_g R_g - R)}{(q - 1)(n -
#'   \sum_g R_g)},}{F = (1 + 3/(8 kappa)) (n - q)(sum R_g - R) / ((q - 1)(n - sum R_g)),}
#' referred to the F law with \eqn{q - 1}{q - 1} and \eqn{n - q}{n - q} degrees of freedom;
#' \eqn{1 + 3/(8\hat\kappa)}{1 + 3/(8 kappa)} is Stephens' correction of the F approximation for
#' moderate concentration, \eqn{\hat\kappa}{kappa} the maximum-likelihood concentration of the
#' pooled sample (exactly, [A1inv()]), as circular's `watson.williams.test` takes it. The
#' approximation needs concentrated samples: a warning is given where
#' \eqn{\hat\kappa}{kappa} is below 2 (two groups) or 1 (more), as circular warns.
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`.
#' @param group Group of each angle (a factor, or anything [factor()] takes), the length of `x`.
#'   Cases with a missing angle or group are removed.
#' @return An object of class `"htest"` with the statistic `F`, `parameter` (`df1`, `df2`), the
#'   p-value, and `estimate`, the mean direction of each group (radians).
#' @references
#' Watson, G. S. and Williams, E. J. (1956). On the construction of significance tests on the
#' circle and the sphere. *Biometrika* 43, 344--352.
#'
#' Stephens, M. A. (1969). Multi-sample tests for the von Mises distribution. Technical Report
#' 130, Department of Statistics, Stanford University.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 7.4.
#' @seealso [wheeler_watson_test()] (no von Mises assumption), [circ_fit()].
#' @examples
#' set.seed(2)
#' x <- c(rvm(20, 0, 5), rvm(25, 0.6, 5))
#' watson_williams_test(x, rep(c("a", "b"), c(20, 25)))
#' @export
watson_williams_test <- function(x, group) {
  dname <- paste(deparse1(substitute(x)), "by", deparse1(substitute(group)))
  x <- .check_angle(x, "x")
  g <- .group_angles(x, group, sys.call())
  x <- g$x
  group <- g$group
  q <- nlevels(group)
  n <- length(x)
  if (n <= q) {
    stop(simpleError("more angles than groups are needed", call = sys.call()))
  }
  res_len <- function(a) sqrt(sum(cos(a))^2 + sum(sin(a))^2)
  rg <- vapply(split(x, group), res_len, 0)
  r <- res_len(x)
  kappa <- .a1inv(min(r / n, 1))
  thresh <- if (q == 2L) 2 else 1
  if (kappa < thresh) {
    warning(simpleWarning(sprintf(
      "the pooled concentration %.3g is below %g: the F approximation may not hold", kappa, thresh),
      call = sys.call()))
  }
  stat <- (1 + 3 / (8 * kappa)) * (n - q) * (sum(rg) - r) / ((q - 1) * (n - sum(rg)))
  means <- vapply(split(x, group), function(a) .circ_moments(a, FALSE)$mean, 0)
  names(means) <- paste("mean of", names(means))
  structure(list(statistic = c(F = stat), parameter = c(df1 = q - 1, df2 = n - q),
                 p.value = stats::pf(stat, q - 1, n - q, lower.tail = FALSE),
                 estimate = means,
                 method = "Watson-Williams test for homogeneity of mean directions",
                 data.name = dname, alternative = "the mean directions differ"),
            class = "htest")
}

# The uniform-scores statistic W = 2 sum_g (C_g^2 + S_g^2)/n_g for group codes in the columns
# of `codes` (n x m integer, rows in the order of the pooled sample), the scores 2 pi i/n.
.ww_stat <- function(codes, q) {
  codes <- as.matrix(codes)
  n <- nrow(codes)
  score <- .two_pi * seq_len(n) / n
  cs <- cos(score)
  sn <- sin(score)
  w <- 0
  for (g in seq_len(q)) {
    in_g <- codes == g
    ng <- colSums(in_g)
    w <- w + 2 * (colSums(in_g * cs)^2 + colSums(in_g * sn)^2) / ng
  }
  w
}

#' Wheeler-Watson uniform-scores test
#'
#' Tests whether two or more samples of angles come from one law, from the uniform scores of
#' the pooled sample (Mardia's test; no assumption on the law).
#'
#' The pooled angles, ordered around the circle, are replaced by their uniform scores
#' \eqn{\gamma_i = 2\pi i/n}{gamma_i = 2 pi i/n}; with \eqn{C_g}{C_g} and \eqn{S_g}{S_g} the sums of
#' \eqn{\cos\gamma}{cos gamma} and \eqn{\sin\gamma}{sin gamma} over group \eqn{g}{g}, the statistic is
#' \eqn{W = 2\sum_g (C_g^2 + S_g^2)/n_g}{W = 2 sum_g (C_g^2 + S_g^2)/n_g}, asymptotically
#' \eqn{\chi^2}{chi-squared} with \eqn{2(q - 1)}{2(q - 1)} degrees of freedom. For two groups
#' with at most 200000 arrangements of the labels the p-value is exact (the permutation law
#' of \eqn{W}{W}); otherwise a Monte Carlo permutation p-value from `B` random relabellings,
#' by default (`B = NULL`) 9999 where the smallest group has fewer than 12 angles, or else the
#' \eqn{\chi^2}{chi-squared} law. In simulations of the null hypothesis (4000 sets of uniform
#' samples) the \eqn{\chi^2}{chi-squared} law rejected at 1 % only 0.35 % of three groups of 5
#' and 0.43 % of three groups of 8 (4 standard errors off), and was within 2 standard errors
#' from 12 angles a group on, and for two groups from 11 on. The statistic does not depend on
#' where the circle is cut. Ties are ordered as they come.
#'
#' @inheritParams watson_williams_test
#' @param B Number of random relabellings for a Monte Carlo p-value where no exact one is
#'   computed; 0 uses the \eqn{\chi^2}{chi-squared} law there; `NULL` (default) chooses (see
#'   Details).
#' @return An object of class `"htest"` with the statistic `W`, `parameter` (`df`) and the
#'   p-value, with `method` naming how it was obtained.
#' @references
#' Wheeler, S. and Watson, G. S. (1964). A distribution-free two-sample test on a circle.
#' *Biometrika* 51, 256--257.
#'
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 8.3.
#' @seealso [watson_two_test()], [watson_williams_test()].
#' @examples
#' set.seed(3)
#' x <- c(rvm(10, 0, 2), rvm(8, 1, 2))
#' wheeler_watson_test(x, rep(1:2, c(10, 8)))
#' @export
wheeler_watson_test <- function(x, group, B = NULL) {
  dname <- paste(deparse1(substitute(x)), "by", deparse1(substitute(group)))
  x <- .check_angle(x, "x")
  if (!is.null(B)) {
    B <- .check_numeric(B, "B")
    if (length(B) != 1L || is.na(B) || B < 0 || B > 1e7) {
      stop(simpleError("'B' must be a single number of permutations in [0, 1e7]",
                       call = sys.call()))
    }
  }
  g <- .group_angles(x, group, sys.call())
  x <- g$x
  q <- nlevels(g$group)
  n <- length(x)
  codes <- as.integer(g$group)[order(.circle_fraction(x))]
  w <- .ww_stat(codes, q)
  n1 <- sum(codes == 1L)
  if (is.null(B)) {
    B <- if (min(table(codes)) < 12L) 9999 else 0
  }
  if (q == 2L && choose(n, n1) <= .perm_exact_max) {
    lab <- .arrangements(n, n1)
    p <- .perm_share(.ww_stat(ifelse(lab, 1L, 2L), 2L), w)
    how <- "exact permutation p-value"
  } else if (B > 0) {
    all <- vapply(seq_len(as.integer(B)), function(i) .ww_stat(sample(codes), q), 0)
    p <- (1 + sum(all >= w - 1e-10 * w)) / (B + 1)
    how <- sprintf("Monte Carlo permutation p-value, %d relabellings", as.integer(B))
  } else {
    p <- stats::pchisq(w, 2 * (q - 1), lower.tail = FALSE)
    how <- "chi-squared approximation"
  }
  structure(list(statistic = c(W = w), parameter = c(df = 2 * (q - 1)), p.value = p,
                 method = sprintf("Wheeler-Watson uniform-scores test (%s)", how),
                 data.name = dname, alternative = "the samples come from different laws"),
            class = "htest")
}
