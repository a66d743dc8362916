# Tables of the centred von Mises distribution function, from which the compiled p, q and r
# routines of the von Mises and lavm laws read their values by linear interpolation on the logit
# scale, and whose exact node probabilities anchor the exact p and q (src/vm_exact.cpp builds
# both; the cache of built tables lives here).

# The two tables on offer (option Ormathic.grid).
.grid_choices <- c("default", "fine")

# Number of grids kept in the cache; the oldest is dropped first.
.grid_cache_size <- 32L

.grid_cache <- new.env(parent = emptyenv())
.grid_cache$grids <- list()
.grid_cache$builds <- 0L

# At and above this concentration the exact functions need no table (the normal law with its
# 1 / kappa term serves; src/vm_exact.h).
.vm_big <- 1e10

# Builds the table for one kappa >= 0 (finite).
.grid_build <- function(kappa, which = "default") {
  .Call("Ormat_C_vm_table", kappa + 0, which == "fine", PACKAGE = "Ormathic")
}

.grid_choice <- function() {
  which <- getOption("Ormathic.grid", "default")
  if (!is.character(which) || length(which) != 1L || !(which %in% .grid_choices)) {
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
#' by Gauss-Legendre quadrature, so that both tails keep their relative accuracy. Every logit is
#' finite.
#'
#' Two tables are offered, chosen with `options(Ormathic.grid = )`:
#' \describe{
#'   \item{`"default"`}{distribution function within \eqn{10^{-8}} absolute and, where the
#'     probability is at least \eqn{10^{-100}}, within \eqn{10^{-5}} relative (in either tail);
#'     some \eqn{10^4} nodes, under a millisecond to build.}
#'   \item{`"fine"`}{within \eqn{10^{-10}} absolute and \eqn{10^{-6}} relative; five to seven
#'     times as many nodes.}
#' }
#'
#' The interpolated values are what the distribution functions return with `exact = FALSE`;
#' by default they return exact values anchored on the table: its element `node` holds
#' equally spaced lower-half nodes (from the probability \eqn{10^{-100}}{1e-100}, or from
#' \eqn{-\pi}, up to the mode, so close that the log density changes by at most 0.1 between
#' neighbours) with the probabilities there to the last digits, from which [pvm()] integrates
#' to the angle asked for: `nodes`, a matrix with the rows `angle`, `cdf`, `sin_half`,
#' `cos_half` (of half the angle) and `density`; `guide`, indices by probability for the
#' quantiles; and the normalising `shift`.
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
#'   and (for `kappa` below \eqn{10^{10}}{1e10}) the list `node` described above.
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
