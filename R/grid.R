# Tables of the centred von Mises distribution function, from which the compiled p, q and r
# routines of the von Mises and lavm laws read their values by linear interpolation on the logit
# scale.
#
# A table is an ascending angle grid a on [-pi, pi] and the logits l = log(F(a) / (1 - F(a))) of
# the centred law there. The law is symmetric, so l(-a) = -l(a): only the lower half [-pi, 0] is
# computed, accumulated from -pi, where F is small and keeps its relative accuracy; the upper half
# is its mirror image, which is the same as accumulating 1 - F from +pi. F(0) = 1/2 exactly.
#
# Node placement. Linear interpolation of l between nodes h apart errs by about h^2 |l''| / 8,
# and an error e in the logit is a relative error e in p (and in 1 - p) and an absolute error
# p (1 - p) e. Nodes are therefore placed with density sqrt(|l''| / (8 tol)), which spreads the
# error evenly, where tol is the logit error allowed at that point:
#   min(rel, abs / (F (1 - F)))   while F >= 1e-100,
# growing smoothly below 1e-100, where only the order of magnitude matters (the quantile routine
# inverts the same piecewise-linear table, so round trips stay exact there whatever tol is).
# l'' is known in closed form from F and the density: with g = log f, g' = -kappa sin(theta),
#   l' = f / (F (1 - F)),   l'' = l' (g' - l' (1 - 2F)),
# evaluated on a pilot grid that resolves the three regions where l bends: the logarithmic
# tail near -pi (F ~ f(pi) (theta + pi) for small kappa), the Gaussian core of width 1/sqrt(kappa)
# and the flanks between them.
#
# Masses between nodes are integrals of exp(g) over short intervals. Gauss-Legendre is applied
# after factoring out the exponential through the end values of g (importance sampling with the
# exact inverse of that exponential), so intervals over which the density changes by many orders
# of magnitude are integrated as accurately as flat ones. Log masses are summed by a log-sum-exp
# in bands of 600 e-folds, so nothing underflows.
#
# The far tail, where F < e^-760 cannot be seen in double precision, gets a few nodes with
# log F = g - log(g' + 1/(theta + pi)), which is within a factor of 2 of the truth there, so that
# log.p = TRUE still returns sensible log probabilities; no node carries an infinite logit.
#
# All angles are measured from the true -pi: the double pi_d = 3.141592653589793 is smaller than
# pi by 1.22e-16, and the mass of that sliver is kept, so that F at the first double above -pi_d
# is right to 1e-5 relative even for kappa = 0.

# Accuracy targets of the two grid choices: relative logit error in the tails and absolute error
# in p, with a margin of about 1.5 over the figures promised in the documentation (the
# realised error exceeds the local estimate h^2 |l''| / 8 by up to 20%).
.grid_targets <- list(
  default = list(rel = 7e-6, abs = 6.5e-9),
  fine = list(rel = 7e-7, abs = 6.5e-11)
)

# Relative accuracy is kept down to probabilities of 1e-100; below, the allowed logit error grows
# by a factor e every 8 units of log F, up to 0.5.
.grid_log_p_rel <- log(1e-100)

# Number of grids kept in the cache; the oldest is dropped first.
.grid_cache_size <- 32L

.grid_cache <- new.env(parent = emptyenv())
.grid_cache$grids <- list()
.grid_cache$builds <- 0L

# Gauss-Legendre nodes and weights on [0, 1] by the Golub-Welsch eigenproblem.
.grid_gauss <- function(k) {
  i <- seq_len(k - 1L)
  b <- i / sqrt(4 * i * i - 1)
  jac <- matrix(0, k, k)
  jac[cbind(i, i + 1L)] <- b
  jac[cbind(i + 1L, i)] <- b
  e <- eigen(jac, symmetric = TRUE)
  o <- order(e$values)
  list(x = (e$values[o] + 1) / 2, w = e$vectors[1L, o]^2)
}
.grid_gl8 <- c(.grid_gauss(8L), ends = 0)
# Simpson's rule. In the variable of the importance transform below the integrand is exactly 1 at
# both ends of the interval, so this rule, exact for cubics like two-point Gauss-Legendre, costs
# one density evaluation per interval.
.grid_simpson <- list(x = 0.5, w = 4 / 6, ends = 2 / 6)

# log f of the centred law at theta (natural log), by the compiled density.
.grid_logdens <- function(theta, kappa) {
  n <- length(theta)
  .Call("Ormat_C_dvm", theta, double(n), rep_len(kappa, n), TRUE, PACKAGE = "Ormathic")
}

# Log masses of the intervals [t0, t1] (vectors), given g0 = g(t0) and g1 = g(t1). The density
# is written as exp(g_lin) * exp(g - g_lin), g_lin the chord of g; exp(g_lin) integrates in closed
# form and its normalised integral is inverted exactly, so Gauss-Legendre sees only the smooth
# factor exp(g - g_lin).
.grid_log_masses <- function(t0, t1, g0, g1, kappa, gl) {
  h <- t1 - t0
  up <- g1 >= g0
  c <- abs(g1 - g0)
  gmax <- g0
  gmax[up] <- g1[up]
  tiny <- c < 1e-12
  # log of the normalised integral of exp(-c s) over s in [0, 1]
  e <- -expm1(-c)
  lw <- log(e / c)
  lw[tiny] <- 0
  log_w <- log(h) + gmax + lw
  # For each node u of the rule, the fraction s of the interval, measured back from its heavier
  # end, at which the normalised integral of exp(-c s) reaches u.
  heavy <- t0
  heavy[up] <- t1[up]
  step <- h
  step[up] <- -h[up]
  acc <- gl$ends
  for (j in seq_along(gl$x)) {
    s <- -log1p(-gl$x[j] * e) / c
    s[tiny] <- gl$x[j]
    g <- .grid_logdens(heavy + s * step, kappa)
    acc <- acc + gl$w[j] * exp(g - (gmax - c * s))
  }
  log_w + log(acc)
}

# Running log-sum-exp of v: log(cumsum(exp(v))) without underflow. The running maximum sets a
# scale per band of 600 e-folds; terms far below their band's scale are negligible against the
# running sum, which is at least exp(running max).
.grid_log_cumsum <- function(v) {
  cm <- cummax(v)
  band <- floor((cm[length(cm)] - cm) / 600)
  out <- numeric(length(v))
  carry <- -Inf
  for (b in unique(band)) {
    idx <- which(band == b)
    sc <- cm[idx[length(idx)]]
    part <- cumsum(c(exp(carry - sc), exp(v[idx] - sc)))[-1L]
    out[idx] <- log(part) + sc
    carry <- out[idx[length(idx)]]
  }
  out
}

# log F of the far tail, within a factor of 2: F = f(theta) * R with R between
# min(theta + pi, 1/g') / 2 and that minimum.
.grid_far_log_cdf <- function(theta, kappa) {
  x <- (theta + .pi_d) + .pi_lo
  .grid_logdens(theta, kappa) - log(-kappa * sin(theta) + 1 / x)
}

# Lower-half nodes with log F there, given the start angle, its log F and the targets.
.grid_half <- function(kappa, start, log_f_start, targets) {
  s <- if (kappa > 0) min(.pi_d, 1 / sqrt(kappa)) else .pi_d
  # Pilot grid: logarithmic in the distance x from -pi, logarithmic and uniform near the mode on
  # the scale s, uniform over the half.
  x0 <- (start + .pi_d) + .pi_lo
  px <- exp(seq(log(x0), log(.pi_d), by = 0.05 * log(10)))
  pilot <- c(start, (px - .pi_lo) - .pi_d,
             -s * 10^seq(-3, log10(.pi_d / s), by = 0.05),
             seq(max(start, -40 * s), 0, length.out = 161L),
             seq(start, 0, length.out = 65L), 0)
  pilot <- sort(unique(pilot[pilot >= start & pilot <= 0]))
  np <- length(pilot)
  gp <- .grid_logdens(pilot, kappa)
  lm <- .grid_log_masses(pilot[-np], pilot[-1L], gp[-np], gp[-1L], kappa, .grid_gl8)
  lf <- .grid_log_cumsum(c(log_f_start, lm))
  lf <- pmin(lf - (lf[np] - log(0.5)), log(0.5))
  f <- exp(lf)
  l1 <- exp(gp - lf - log1p(-f))
  tol <- pmin(targets$rel, targets$abs / (f * (1 - f)))
  far <- lf < .grid_log_p_rel
  tol[far] <- pmax(tol[far], pmin(targets$rel * exp((.grid_log_p_rel - lf[far]) / 8), 0.5))
  # Cumulative node count, integrated in log x so that the 1/x growth near -pi is exact. The node
  # density sqrt(|l''| / (8 tol)) is formed as a product of square roots, scaled by x first: l''
  # itself overflows for kappa near the largest double.
  xp <- (pilot + .pi_d) + .pi_lo
  du <- log1p(diff(pilot) / xp[-np])
  lx <- sqrt(l1 / (8 * tol)) * xp * sqrt(abs(-kappa * sin(pilot) - l1 * (1 - 2 * f))) +
    (2 / .pi_d) * xp
  cum <- c(0, cumsum(du * (lx[-1L] + lx[-np]) / 2))
  n <- max(8L, ceiling(cum[np]))
  levels <- cum[np] * seq_len(n - 1L) / n
  # Below x = 1/2 nodes follow log x, above it theta; the two agree at the pilot node where they
  # meet, so the nodes stay in order.
  sw <- max(1L, sum(xp <= 0.5))
  low <- levels <= cum[sw]
  nodes <- numeric(n - 1L)
  if (any(low)) {
    nodes[low] <- (exp(stats::approx(cum[1:sw], log(xp[1:sw]), levels[low], ties = mean)$y) - .pi_lo) -
      .pi_d
  }
  if (any(!low)) {
    nodes[!low] <- stats::approx(cum[sw:np], pilot[sw:np], levels[!low], ties = mean)$y
  }
  # Nodes closer than the spacing of doubles (near -pi) coincide once rounded.
  nodes <- c(start, nodes[nodes > start & nodes < 0], 0)
  nodes <- nodes[c(TRUE, diff(nodes) > 0)]
  nn <- length(nodes)
  g <- .grid_logdens(nodes, kappa)
  lm <- .grid_log_masses(nodes[-nn], nodes[-1L], g[-nn], g[-1L], kappa, .grid_simpson)
  lf <- .grid_log_cumsum(c(log_f_start, lm))
  # The density is normalised to 1/(2 pi I0); quadrature error is removed by pinning F(0) = 1/2.
  lf <- pmin(lf - (lf[nn] - log(0.5)), log(0.5))
  list(angle = nodes, log_cdf = lf, node = .grid_exact_nodes(nodes, g, kappa, log_f_start))
}

# Nodes with probabilities to the last digits, for the exact distribution function (vm_exact.R),
# from the table's lower-half nodes and log densities there. Where the logit bends little (near
# its inflection) the table's nodes are far apart although the density changes by several
# e-folds between them; those intervals are cut until log f changes by at most 0.1 across each,
# so that a 4-point Gauss-Legendre rule from a node is exact to rounding (error about
# 6e-10 * 0.1^8). The pinning constant `shift` corrects the density's normalisation; the exact
# functions apply it to the masses they add.
.grid_exact_nodes <- function(nodes, g, kappa, log_f_start) {
  nn <- length(nodes)
  cuts <- pmax(1, ceiling(abs(diff(g)) / 0.1))
  if (any(cuts > 1)) {
    i <- rep.int(seq_len(nn - 1L), cuts)
    frac <- (sequence(cuts) - 1) / rep.int(cuts, cuts)
    nodes <- c(nodes[i] + frac * (nodes[i + 1L] - nodes[i]), nodes[nn])
    g <- .grid_logdens(nodes, kappa)
    nn <- length(nodes)
  }
  lm <- .vmx_chord_mass(nodes[-nn], nodes[-1L], g[-nn], g[-1L],
                        function(t) .grid_logdens(t, kappa))
  lx <- .grid_log_cumsum(c(log_f_start, lm))
  shift <- lx[nn] - log(0.5)
  lx <- pmin(lx - shift, log(0.5))
  # Where the nodes thin out the sums of masses are inexact: the tail integral gives those nodes.
  deep <- which(lx < .vmx_deep)
  if (length(deep) && kappa > 0) {
    lx[deep] <- .vmx_log_tail(nodes[deep], kappa, g[deep])
  }
  # deep[j + 1]: whether an angle above node j (j = 0: below the first) needs the tail integral
  list(angle = nodes, log_cdf = lx, cdf = exp(lx), log_dens = g, shift = shift,
       deep = c(TRUE, lx < .vmx_deep))
}

# Above this concentration the table is that of .grid_kappa_top with its angles mapped so that
# u = 2 sqrt(kappa) sin(theta / 2) is kept: the law is a normal law in u there (see vm_exact.R),
# and the compiled density cannot be evaluated near the largest double.
.grid_kappa_top <- 1e300

# Builds the table for one kappa >= 0 (finite).
.grid_build <- function(kappa, which = "default") {
  if (kappa > .grid_kappa_top) {
    g <- .grid_build(.grid_kappa_top, which)
    m <- length(g$angle)
    angle <- 2 * asin(sin(g$angle / 2) * sqrt(.grid_kappa_top / kappa))
    # The ends stay at -pi and pi (their logits are far-tail approximations in any case).
    angle[c(1L, m)] <- c(-.pi_d, .pi_d)
    return(list(angle = angle, logit = g$logit))
  }
  targets <- .grid_targets[[which]]
  # Where even an upper bound f(theta) * pi of F is below e^-760, F is invisible in double
  # precision: that far tail gets its own few nodes.
  g0 <- .grid_logdens(0, kappa)
  cut <- 760 - .log_2 + g0 + .log_2pi
  if (kappa > 0 && cut / 2 < kappa) {
    start <- -2 * asin(sqrt(cut / 2 / kappa))
    ratio <- max(1.06, (.pi_d / -start)^(1 / 200))
    far <- -(-start) * ratio^seq_len(ceiling(log(.pi_d / -start) / log(ratio)))
    far <- c(-.pi_d, rev(far[far > -.pi_d]))
    far_lf <- .grid_far_log_cdf(far, kappa)
    log_f_start <- .grid_far_log_cdf(start, kappa)
  } else {
    # F at -pi_d is the mass of the sliver below it, where the density is flat.
    start <- -.pi_d
    log_f_start <- .grid_logdens(start, kappa) + log(.pi_lo)
    far <- far_lf <- numeric(0)
  }
  half <- .grid_half(kappa, start, log_f_start, targets)
  if (length(far)) {
    # The far-tail approximation is only good to a factor of 2: drop any far node that would
    # break the order of the logits.
    keep <- far_lf < rev(cummin(rev(c(far_lf[-1L], half$log_cdf[1L]))))
    far <- far[keep]
    far_lf <- far_lf[keep]
  }
  angle <- c(far, half$angle)
  lf <- c(far_lf, half$log_cdf)
  logit <- lf - log1p(-exp(lf))
  m <- length(angle)
  logit[m] <- 0
  list(angle = c(angle, -rev(angle[-m])), logit = c(logit, -rev(logit[-m])), node = half$node)
}

.grid_choice <- function() {
  which <- getOption("Ormathic.grid", "default")
  if (!is.character(which) || length(which) != 1L || !(which %in% names(.grid_targets))) {
    stop("option 'Ormathic.grid' must be \"default\" or \"fine\"", call. = FALSE)
  }
  which
}

# The cached table for one valid kappa.
.grid_get <- function(kappa, which = .grid_choice()) {
  key <- paste0(which, ":", sprintf("%.17g", kappa + 0))
  g <- .grid_cache$grids[[key]]
  if (is.null(g)) {
    g <- .grid_build(kappa, which)
    .grid_cache$builds <- .grid_cache$builds + 1L
    grids <- .grid_cache$grids
    if (length(grids) >= .grid_cache_size) {
      grids <- grids[-seq_len(length(grids) - .grid_cache_size + 1L)]
    }
    grids[[key]] <- g
    .grid_cache$grids <- grids
  }
  g
}

# kappa values that get NaN with a warning: negative or infinite (NA and NaN pass through).
.grid_bad_kappa <- function(kappa) !is.na(kappa) & (kappa < 0 | is.infinite(kappa))

# Linear interpolation of w against the ascending v at x, clamped to the ends, with the
# arithmetic of the compiled routines (src/grid_interp.h): the table's one interpolation in R,
# for log probabilities too small to pass to the compiled quantile routines.
.grid_interp <- function(x, v, w) {
  m <- length(v)
  j <- findInterval(x, v, rightmost.closed = FALSE)
  j <- pmin(pmax(j, 1L), m - 1L)
  k <- j + 1L
  out <- ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j]
  out[x <= v[1L]] <- w[1L]
  out[x >= v[m]] <- w[m]
  out
}

#' Tables of the von Mises distribution function
#'
#' The distribution, quantile and random functions of the von Mises and lavm laws ([pvm()],
#' [qvm()], [rvm()], [plavm()], [qlavm()], [rlavm()]) read their values off a table of the
#' centred von Mises distribution function, one per concentration `kappa`. `vm_grid()` returns
#' that table; `vm_grid_clear()` empties the cache that holds the tables.
#'
#' A table is an ascending grid of angles on \eqn{[-\pi, \pi]} and the logit
#' \eqn{\log(F/(1-F))} of the distribution function of the von Mises law with location 0 there.
#' Values between nodes are interpolated linearly on the logit scale. The nodes are placed where
#' the logit bends (logarithmically towards \eqn{\pm\pi}, on the scale
#' \eqn{1/\sqrt\kappa}{1/sqrt(kappa)} around the mode), with a density that spreads the
#' interpolation error evenly; the distribution function at them is integrated from the density
#' by Gauss-Legendre quadrature and accumulated from both ends, so that both tails keep their
#' relative accuracy. Every logit is finite.
#'
#' Two tables are offered, chosen with `options(Ormathic.grid = )`:
#' \describe{
#'   \item{`"default"`}{distribution function within \eqn{10^{-8}} absolute and, where the
#'     probability is at least \eqn{10^{-100}}, within \eqn{10^{-5}} relative (in either tail);
#'     some \eqn{10^4} nodes, a few milliseconds to build.}
#'   \item{`"fine"`}{within \eqn{10^{-10}} absolute and \eqn{10^{-6}} relative; five to seven
#'     times as many nodes.}
#' }
#'
#' The interpolated values are what the distribution functions return with `exact = FALSE`;
#' by default they return exact values anchored on the table: its element `node` holds the
#' lower-half nodes with the log probabilities there to the last digits (computed by
#' Gauss-Legendre quadrature, in the far tail by a closed-form tail integral), from which
#' [pvm()] integrates to the angle asked for.
#'
#' For `kappa` above \eqn{10^{300}} the table is that of \eqn{10^{300}} with its angles mapped
#' so that \eqn{\sqrt\kappa\sin(\theta/2)}{sqrt(kappa) sin(theta/2)} is kept (the law is a
#' normal law in that variable); the exact functions need no table for
#' \eqn{\kappa \ge 10^{10}}{kappa >= 1e10}.
#'
#' Tables are cached by `kappa` and option, so that repeated calls with the same concentration
#' build one table. The cache holds the 32 most recently built tables; the oldest is dropped
#' first.
#'
#' @param kappa A single concentration, finite and \eqn{\ge 0}.
#'
#' @return `vm_grid()`: a list with the numeric vectors `angle` and `logit`, of equal length,
#'   and (for `kappa` up to \eqn{10^{300}}) the list `node` described above.
#'   `vm_grid_clear()`: the number of tables dropped, invisibly.
#'
#' @seealso [pvm()], [plavm()].
#' @examples
#' g <- vm_grid(2)
#' length(g$angle)
#' plogis(approx(g$angle, g$logit, 0.5)$y)    # close to pvm(0.5, kappa = 2)
#' old <- options(Ormathic.grid = "fine")
#' pvm(0.5, kappa = 2)
#' options(old)
#' vm_grid_clear()
#' @export
vm_grid <- function(kappa) {
  kappa <- .check_numeric(kappa, "kappa")
  if (length(kappa) != 1L || is.na(kappa) || .grid_bad_kappa(kappa)) {
    stop("'kappa' must be a single finite number >= 0")
  }
  .grid_get(kappa)
}

#' @rdname vm_grid
#' @export
vm_grid_clear <- function() {
  n <- length(.grid_cache$grids)
  .grid_cache$grids <- list()
  invisible(n)
}
