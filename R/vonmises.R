# The von Mises family: the von Mises law here and the lavm law (R/lavm.R), whose distribution
# functions are both that of the centred von Mises law at an angle each law forms in its own way.
# The exact p and q live in the compiled routines Ormat_C_pvm_exact and Ormat_C_qvm_exact
# (src/vm_exact.cpp, the law chosen by a flag), anchored on the exact nodes of the table of
# R/grid.R; `exact = FALSE` reads the table alone. A law is a list of
#   lavm                       -> the flag of the exact routines
#   uncentre(phi, mu)          -> the law's angles at centred quantiles phi
#   p_table(q, mu, g, lower.tail, log.p, wrap) -> the compiled interpolation of table g
#   q_table(p, mu, g, lower)   -> the compiled quantile at plain probabilities of one tail
#   draw(n, mu, g, guide)      -> the compiled generator reading table g (mu recycled there)
#   draw_exact(n, mu, kappa)   -> the compiled exact sampler, a kappa per value (both recycled)
# and one driver per arity below gives every law its p, q and r, with the conventions in one
# place (the d functions come from .law_density in R/circular.R). Upper tails use the symmetry of
# the centred law, 1 - F(d) = F(-d), never 1 - p.

.vm_law <- list(
  lavm = FALSE,
  uncentre = function(phi, mu) mu + phi,
  p_table = function(q, mu, g, lower.tail, log.p, wrap) {
    if (lower.tail) {
      # The compiled routine wraps when its switch is 0.
      return(.Call("Ormat_C_pvm", q, mu, if (wrap) 0L else 1L, log.p, g$angle, g$logit,
                   PACKAGE = "Ormathic"))
    }
    # P[Theta > theta] = F(-d): d reduced exactly, so the upper tail keeps its small values; at
    # the cut (d = -pi) the upper tail is F(pi) = 1.
    d <- .angle_centre(q, mu, wrap)$d
    .Call("Ormat_C_pvm", -d, double(length(d)), 1L, log.p, g$angle, g$logit, PACKAGE = "Ormathic")
  },
  q_table = function(p, mu, g, lower) {
    if (lower) {
      .Call("Ormat_C_qvm", p, mu, g$angle, g$logit, PACKAGE = "Ormathic")
    } else {
      mu - .Call("Ormat_C_qvm", p, double(length(p)), g$angle, g$logit, PACKAGE = "Ormathic")
    }
  },
  draw = function(n, mu, g, guide) {
    .Call("Ormat_C_rvm_table", n, mu, g$angle, g$logit, guide, PACKAGE = "Ormathic")
  },
  draw_exact = function(n, mu, kappa) .Call("Ormat_C_rvm_rejection", n, mu, kappa, PACKAGE = "Ormathic")
)

# Above this many distinct concentrations in a chunk the exact functions go table-free (a fresh
# table costs about a millisecond, the table-free path some hundreds of nanoseconds per element).
.vm_many_groups <- 4L

# x at positions i (all of it for i NULL), a length-1 x as it is.
.pick <- function(x, i) if (is.null(i) || length(x) == 1L) x else x[i]

# Calls fun(i, kappa, table) for the chunk's concentrations and returns its values in place: a
# scalar kappa once (i NULL) with its table (NULL where none is needed: kappa invalid or NA, or
# >= .vm_big unless `table_big`); a vector once per distinct valid kappa (i its positions), or,
# with `many` and more than .vm_many_groups distinct values, once for all with no table (the
# compiled routines answer invalid and NA kappa themselves). Elsewhere invalid kappa gives NaN
# and NA/NaN kappa itself.
.vm_by_table <- function(kappa, fun, many = TRUE, table_big = FALSE) {
  wants <- function(k) !is.na(k) && !.grid_bad_kappa(k) && (k < .vm_big || table_big)
  if (length(kappa) == 1L) {
    return(fun(NULL, kappa, if (wants(kappa)) .grid_get(kappa) else NULL))
  }
  if (many && .vm_many_head(kappa)) {
    return(fun(NULL, kappa, NULL))
  }
  ok <- !is.na(kappa) & !.grid_bad_kappa(kappa)
  k <- kappa[ok] + 0
  u <- k[!duplicated(k)]
  if (many && length(u) > .vm_many_groups) {
    return(fun(NULL, kappa, NULL))
  }
  out <- rep_len(NaN, length(kappa))
  na <- is.na(kappa)
  out[na] <- kappa[na]
  pos <- which(ok)
  for (kk in u) {
    i <- pos[k == kk]
    out[i] <- fun(i, kk, if (wants(kk)) .grid_get(kk) else NULL)
  }
  out
}

# Distribution function of a law of the family for checked arguments a = list(q, mu, kappa):
# one compiled call per chunk (per distinct kappa where a few share tables), mu and kappa passed
# as length-1 vectors when they are scalars. The exact routines with a scalar kappa take the
# whole vectors in one call (.vm_whole).
.vm_family_p <- function(law, a, lower.tail, log.p, exact, wrap = TRUE) {
  .vcall(.common_length(a), a, function(a) {
    .vm_by_table(a[[3L]], function(i, kappa, g) {
      q <- .pick(a[[1L]], i)
      mu <- .pick(a[[2L]], i)
      if (!exact && !is.null(g)) {
        return(law$p_table(q, rep_len(mu, length(q)), g, lower.tail, log.p, wrap))
      }
      .Call("Ormat_C_pvm_exact", q, mu, kappa, g, lower.tail, log.p, wrap, law$lavm,
            PACKAGE = "Ormathic")
    }, many = exact)
  }, scalars = TRUE, whole = .vm_whole(a, exact))
}

# More than .vm_many_groups distinct valid values among the first 32 of kappa: then the whole
# of it has more, and goes table-free without the passes over all of it that grouping needs.
.vm_many_head <- function(kappa) {
  h <- kappa[seq_len(min(length(kappa), 32L))]
  h <- h[!is.na(h) & !.grid_bad_kappa(h)] + 0
  sum(!duplicated(h)) > .vm_many_groups
}

# One call over whole vectors (.vcall's `whole`) for the exact routines with a scalar kappa, or
# with a vector kappa whose first values already hold many distinct ones: .vm_by_table then
# does no per-element work, and the routine recycles mu and kappa itself, so the call's working
# memory is its result. Other vector kappa keep the chunks, which bound .vm_by_table's passes
# over them; so does `exact = FALSE`, whose table routines take mu at full length.
.vm_whole <- function(a, exact) {
  exact && (length(a[[3L]]) == 1L || .vm_many_head(a[[3L]]))
}

# Quantile function of a law of the family for checked arguments a = list(p, mu, kappa).
.vm_family_q <- function(law, a, lower.tail, log.p, exact) {
  .vcall(.common_length(a), a, function(a) {
    .vm_by_table(a[[3L]], function(i, kappa, g) {
      p <- .pick(a[[1L]], i)
      mu <- .pick(a[[2L]], i)
      if (!exact && !is.null(g)) {
        res <- .table_quantile(law, p, rep_len(mu, length(p)), g, lower.tail, log.p)
        res[.bad_prob(p, log.p)] <- NaN
        return(res)
      }
      .Call("Ormat_C_qvm_exact", p, mu, kappa, g, lower.tail, log.p, law$lavm, PACKAGE = "Ormathic")
    }, many = exact)
  }, scalars = TRUE, whole = .vm_whole(a, exact))
}

# Random values of a law of the family (mu and kappa checked, neither empty unless n is 0), one
# .Call for all n. One concentration (a vector of equal values too): the compiled generator
# reading the table, one uniform per value in index order. Several: Best and Fisher's exact
# rejection sampler, compiled, a concentration per value.
.vm_family_r <- function(law, n, mu, kappa) {
  if (n == 0L) {
    return(numeric(0))
  }
  k1 <- kappa[[1L]]
  if (length(kappa) > 1L && (anyNA(kappa) || any(kappa != k1))) {
    return(law$draw_exact(n, mu, kappa))
  }
  if (is.na(k1) || .grid_bad_kappa(k1)) {
    return(rep_len(if (is.na(k1)) k1 else NaN, n))
  }
  g <- .grid_get(k1)
  law$draw(n, mu, g, .vm_guide(k1, g))
}

# The guide of a table (src/vm_random.h: where in the table each band of uniforms starts), kept
# beside the tables' cache under the same key. The guide only tells the search where to start,
# so the draws do not depend on it.
.vm_guides <- new.env(parent = emptyenv())

.vm_guide <- function(kappa, g) {
  key <- paste0(.grid_choice(), ":", sprintf("%.17g", kappa + 0))
  guide <- .vm_guides[[key]]
  if (is.null(guide) || length(guide) != length(g$logit)) {
    if (length(.vm_guides) >= .grid_cache_size) {
      rm(list = ls(.vm_guides, all.names = TRUE), envir = .vm_guides)
    }
    guide <- .Call("Ormat_C_grid_guide", g$logit, PACKAGE = "Ormathic")
    assign(key, guide, envir = .vm_guides)
  }
  guide
}

# The table's quantiles at probabilities given as requested (plain or log, either tail): a log
# probability above log(1/2) is passed as its complement on the other side; below e^-700, whose
# exponential would lose digits or underflow, the angle is read off the table directly.
.table_quantile <- function(law, p, mu, g, lower.tail, log.p) {
  if (!log.p) {
    return(law$q_table(p, mu, g, lower.tail))
  }
  far <- !is.na(p) & p > -.log_2
  small <- !far & is.finite(p) & p < -700
  plain <- !far & !small
  out <- numeric(length(p))
  out[plain] <- law$q_table(exp(p[plain]), mu[plain], g, lower.tail)
  out[far] <- law$q_table(-expm1(p[far]), mu[far], g, !lower.tail)
  if (any(small)) {
    phi <- .grid_interp(p[small], g$logit, g$angle)
    out[small] <- law$uncentre(if (lower.tail) phi else -phi, mu[small])
  }
  out
}

#' The von Mises distribution
#'
#' Density, distribution function, quantile function and random generation for the von Mises
#' distribution on the circle with location `mu` and concentration `kappa`.
#'
#' The density is
#' \deqn{f(\theta) = \frac{e^{\kappa\cos(\theta - \mu)}}{2\pi I_0(\kappa)},}{
#' f(theta) = exp(kappa cos(theta - mu)) / (2 pi I0(kappa)),}
#' evaluated on the log scale as \eqn{-2\kappa\sin^2((\theta-\mu)/2) - \log(2\pi) -
#' \log(e^{-\kappa} I_0(\kappa))}{-2 kappa sin((theta - mu)/2)^2 - log(2 pi) - log(exp(-kappa) I0(kappa))},
#' which cannot overflow for large `kappa`. `kappa = 0` is the uniform law.
#'
#' The distribution function is that of the angle \eqn{\theta - \mu}{theta - mu} on
#' \eqn{[-\pi, \pi)}: with `wrap = TRUE` (the default) \eqn{\theta - \mu}{theta - mu} is first
#' reduced to that interval, so that \eqn{F(\mu - \pi) = 0}{F(mu - pi) = 0} and
#' \eqn{F(\mu + \pi)}{F(mu + pi)} is also 0; with `wrap = FALSE` differences beyond
#' \eqn{\pm\pi}{+-pi} are exactly 0 and 1. Differences outside \eqn{[-\pi, \pi]} are reduced
#' by whole turns of the true \eqn{2\pi}{2 pi} in parts, never by adding \eqn{\pi}{pi}, so
#' that nothing of a small \eqn{\theta - \mu}{theta - mu} is rounded away.
#'
#' With `exact = TRUE` (the default) `pvm` is the distribution function to the last digits: the
#' table of the centred law (see [vm_grid()]) carries the exact probabilities of its nodes, and
#' the value at \eqn{\theta}{theta} is the probability of the node below it plus the mass between
#' the two, integrated from the density by Gauss-Legendre quadrature. In the far tail
#' (probabilities below \eqn{10^{-100}}) the tail integral is evaluated in closed-form
#' variables, and for \eqn{\kappa \ge 10^{10}}{kappa >= 1e10} the law is the normal law in
#' \eqn{u = 2\sqrt\kappa\sin(\phi/2)}{u = 2 sqrt(kappa) sin(phi/2)} with its
#' \eqn{1/\kappa}{1/kappa} correction. Against 40-digit references, for every `kappa` from 0 to
#' the largest double: relative error below \eqn{10^{-14}}{1e-14} in either tail down to
#' probabilities of \eqn{10^{-300}}{1e-300} (plus about \eqn{4\epsilon|\log p|}{4 eps |log p|}
#' where the density enters on the log scale, and the effect of rounding
#' \eqn{\theta - \mu}{theta - mu} itself, which the law amplifies by about
#' \eqn{\kappa|\sin\phi|}{kappa |sin phi|}); with `log.p = TRUE` within
#' \eqn{10^{-13}\max(1, |\log p|)}{1e-13 max(1, |log p|)} everywhere, however deep the tail.
#' `qvm` starts from the table's quantile and takes steps of the inverse function's series on
#' that exact distribution function: the probability at the returned angle matches the request to
#' \eqn{10^{-13}}{1e-13}, or the angle is within two ulps of the exact quantile.
#'
#' `exact = FALSE` gives the table's answer alone, the compiled interpolation of the cached table
#' (about three times faster): within \eqn{10^{-8}} absolute and, down to probabilities of
#' \eqn{10^{-100}}, \eqn{10^{-5}} relative (see [vm_grid()] and the option `Ormathic.grid`);
#' for \eqn{\kappa \ge 10^{10}}{kappa >= 1e10} the exact answer is given, which needs no table.
#'
#' Quantiles lie in \eqn{[\mu - \pi, \mu + \pi]}{[mu - pi, mu + pi]}; probabilities 0 and 1 give
#' \eqn{\mu - \pi}{mu - pi} and \eqn{\mu + \pi}{mu + pi}. When `mu` is an object of class
#' `"circular"`, quantiles and random values come back as `"circular"` objects in `mu`'s
#' units, template, zero, rotation and modulo, as circular's own functions return them.
#'
#' Upper tails (`lower.tail = FALSE`) and log probabilities are computed from the reflected
#' side of the symmetric centred law, \eqn{1 - F(d) = F(-d)}, never as \eqn{1 - p}, so that tiny
#' upper-tail probabilities keep their relative accuracy.
#'
#' `kappa` may be a vector; elements with equal `kappa` share one table. With more than four
#' distinct values in a chunk of 4096 elements the exact functions build no tables: each
#' element is integrated over a window scaled to its own law (16 to 32 density evaluations,
#' some hundreds of nanoseconds per probability, about one and a half times that per quantile),
#' to the same accuracy, in memory bounded by the chunk. With a single `kappa`
#' (or a vector of equal values), `rvm` draws with the compiled generator reading the table,
#' one uniform per value (the table's quantile of it); with distinct values it draws with Best
#' and Fisher's rejection sampler (exact, compiled; a varying number of uniforms per value).
#'
#' @param x,q Vector of angles in radians, or an object of class `"circular"` (package circular:
#'   units radians, degrees or hours, with its zero and rotation), read as plain radians.
#' @param p Vector of probabilities.
#' @param n Number of values; if `length(n) > 1`, the length is taken to be the number required.
#' @param mu Location (radians, or an object of class `"circular"`).
#' @param kappa Concentration, finite and \eqn{\ge 0}.
#' @param log,log.p Logical; if `TRUE`, densities and probabilities are given as logs.
#' @param lower.tail Logical; if `TRUE` (default) probabilities are \eqn{P[\Theta \le \theta]}{P[Theta <= theta]},
#'   otherwise \eqn{P[\Theta > \theta]}{P[Theta > theta]}.
#' @param wrap Logical; if `TRUE` (default) \eqn{\theta - \mu}{theta - mu} is reduced to
#'   \eqn{[-\pi, \pi)} first.
#' @param exact Logical; if `TRUE` (default) the distribution function and quantiles are exact
#'   to double precision, otherwise the table's interpolation (faster, about 5 digits).
#'
#' @return `dvm` gives the density, `pvm` the distribution function, `qvm` the quantile
#'   function and `rvm` random values: a double vector the length of the longest argument (zero
#'   if any has length zero), or `n` for `rvm`. NA inputs give NA and NaN inputs NaN; a `kappa`
#'   that is negative or infinite, a probability outside \eqn{[0, 1]} or an infinite angle gives
#'   NaN with a warning. The d, p and q functions keep the attributes
#'   (names, dim, ...) of the first argument of the result's length, as [dnorm()] does; the r
#'   functions return plain vectors.
#'
#' @references
#' Mardia, K. V. and Jupp, P. E. (2000). *Directional Statistics*. Wiley, Section 3.5.
#'
#' @seealso [vm_grid()], [dlavm()], [dpc_vm0()] and [dpc_vminf()] for priors on `kappa`.
#' @examples
#' dvm(c(-pi, 0, 1), mu = 0, kappa = 2)
#' integrate(dvm, -pi, pi, kappa = 10)$value
#' pvm(c(-1, 0, 1), kappa = 2)
#' pvm(3, kappa = 100, lower.tail = FALSE)     # tiny, with full relative accuracy
#' pvm(-3, kappa = 1e6, log.p = TRUE)          # far below the smallest double
#' pvm(1, kappa = 2, exact = FALSE)            # the table alone
#' qvm(pvm(0.3, mu = 1, kappa = 5), mu = 1, kappa = 5)
#' set.seed(1)
#' rvm(5, mu = pi / 2, kappa = c(1, 100))
#' @name vonmises
NULL

#' @rdname vonmises
#' @export
dvm <- .law_density("Ormat_C_dvm_recycled", "kappa", 1, ".check_angle")

#' @rdname vonmises
#' @export
pvm <- .law_fn("q", "kappa", 1, ".check_angle",
               list(lower.tail = TRUE, log.p = FALSE, wrap = TRUE, exact = TRUE),
               quote(.vm_family_p(.vm_law, a, lower.tail, log.p, exact, wrap)))

#' @rdname vonmises
#' @export
qvm <- .law_fn("p", "kappa", 1, ".check_angle", list(lower.tail = TRUE, log.p = FALSE, exact = TRUE),
               quote(.vm_family_q(.vm_law, a, lower.tail, log.p, exact)))

#' @rdname vonmises
#' @export
rvm <- .law_r("kappa", 1, ".check_angle", quote(.vm_family_r(.vm_law, n, mu, kappa)))
