# A(kappa) = I1(kappa)/I0(kappa), the mean resultant length of the von Mises law, and its inverse.
#
# A itself comes from the package's scaled Chebyshev series (R/bessel_series.R), the series the
# PC prior rates use. The inverse needs more: near r = 1 the information of r is in 1 - r, and
# kappa ~ 1/(2(1 - r)) is as well conditioned in 1 - r as it is badly conditioned in A. So for
# r >= 1/2 the inverse solves g(kappa) = 1 - r for the complement g = 1 - A, evaluated without
# cancellation: by the trapezoidal rule on the integral representation (all terms positive,
# geometric convergence for a periodic integrand) up to kappa = 25, and by the ratio of the
# asymptotic series of I0 and I0 - I1 (both with positive terms) beyond.

# A(k) from the scaled functions, so that large k neither overflows nor loses the ratio. They
# are the compiled code's own series (R/bessel_series.R), not besselI: the PC prior rates
# (R/pc_priors.R) must be the engine's, and where their distance cancels one bit of I0e moves a
# rate in its eighth digit.
.mean_resultant <- function(k) {
  .bessel_i1e(k) / .bessel_i0e(k)
}

# Up to this kappa the complement comes from the trapezoidal rule; with 72 panels its error is
# below rounding there (the sums are good to about 1e-15 relative).
.a1_trap_max <- 25
.a1_trap_nodes <- local({
  t <- seq(0, .pi_d, length.out = 73L)
  w <- rep(1, 73L)
  w[c(1L, 73L)] <- 0.5
  s2 <- sin(t / 2)^2
  list(s2 = s2, w = w)
})

# Coefficients of sqrt(2 pi x) e^-x I0(x) ~ sum p_k x^-k and of the same for I0 - I1, sum d_k x^-k
# (d_0 = 0). Both have positive terms; 40 terms reach 1e-20 relative at x = 25.
.a1_asym <- local({
  k <- 1:40
  p <- cumprod((2 * k - 1)^2 / (8 * k))
  q <- cumprod(((2 * k - 1)^2 - 4) / (8 * k))
  list(p = p, d = p - q)
})

# g = 1 - A and A' = dA/dkappa for kappa >= 0 (vectors; no NA handling).
.a1_complement <- function(kappa, deriv = FALSE) {
  g <- numeric(length(kappa))
  dg <- numeric(length(kappa))
  trap <- kappa <= .a1_trap_max
  if (any(trap)) {
    nd <- .a1_trap_nodes
    k <- kappa[trap]
    e <- exp(-2 * outer(k, nd$s2)) * rep(nd$w, each = length(k))
    s0 <- rowSums(e)
    s1 <- drop(e %*% nd$s2)
    g[trap] <- 2 * s1 / s0
    if (deriv) {
      s2 <- drop(e %*% (nd$s2^2))
      # d/dk of 2 s1/s0 with d/dk e = -2 s2 e.
      dg[trap] <- 2 * (-2 * s2 * s0 + 2 * s1 * s1) / (s0 * s0)
    }
  }
  if (any(!trap)) {
    x <- kappa[!trap]
    ax <- .a1_asym
    num <- numeric(length(x))
    den <- rep(1, length(x))
    dnum <- numeric(length(x))
    dden <- numeric(length(x))
    xi <- 1 / x
    pw <- rep(1, length(x))
    for (j in seq_along(ax$p)) {
      pw <- pw * xi
      num <- num + ax$d[j] * pw
      den <- den + ax$p[j] * pw
      if (deriv) {
        dnum <- dnum - j * ax$d[j] * pw * xi
        dden <- dden - j * ax$p[j] * pw * xi
      }
    }
    g[!trap] <- num / den
    if (deriv) {
      dg[!trap] <- (dnum * den - num * dden) / (den * den)
    }
  }
  g[is.infinite(kappa)] <- 0
  if (deriv) {
    dg[is.infinite(kappa)] <- 0
    return(list(g = g, deriv = -dg))
  }
  g
}

# dA/dkappa, accurate for every kappa >= 0 (the standard error of kappa-hat needs it at large
# kappa, where 1 - A^2 - A/kappa cancels).
.a1_deriv <- function(kappa) {
  out <- numeric(length(kappa))
  small <- kappa < 0.5
  if (any(small)) {
    k <- kappa[small]
    a <- .mean_resultant(k)
    # 1 - A^2 - A/k, with A/k = 1/2 - k^2/16 + ... kept exact near 0.
    ak <- ifelse(k > 0, a / k, 0.5)
    out[small] <- 1 - a * a - ak
  }
  if (any(!small)) {
    out[!small] <- .a1_complement(kappa[!small], deriv = TRUE)$deriv
  }
  out
}

# The inverse on plain doubles already screened to [0, 1]; r = 1 gives Inf.
.a1inv <- function(r) {
  kappa <- numeric(length(r))
  kappa[r == 1] <- Inf
  # Series of the inverse at 0: A(k) = k/2 - k^3/16 + k^5/96 - 11 k^7/6144 + ...
  tiny <- r < 1e-3
  if (any(tiny)) {
    x <- r[tiny]
    x2 <- x * x
    kappa[tiny] <- 2 * x + x * x2 * (1 + x2 * (5 / 6 + x2 * (19 / 24)))
  }
  low <- r >= 1e-3 & r < 0.5
  if (any(low)) {
    u <- r[low]
    k <- u * u * u + 2 * u + 5 * u^5 / 6
    # Newton on A(k) = u: A is well conditioned here (k A'(k)/A(k) >= 0.7).
    for (step in seq_len(8L)) {
      a <- .mean_resultant(k)
      k <- k - (a - u) / (1 - a * a - a / k)
    }
    kappa[low] <- k
  }
  high <- r >= 0.5 & r < 1
  if (any(high)) {
    c <- 1 - r[high]
    u <- r[high]
    k <- ifelse(u < 0.85, 1.39 * u - 0.4 + 0.43 / c, 0.25 + 0.5 / c)
    # Newton on 1/g(k) = 1/c, nearly linear in k (1/g ~ 2k - 1/2 - 3/(8k)).
    for (step in seq_len(40L)) {
      gd <- .a1_complement(k, deriv = TRUE)
      # d(1/g)/dk = A'/g^2.
      dk <- (1 / gd$g - 1 / c) * gd$g * gd$g / gd$deriv
      k <- k - dk
      if (all(abs(dk) <= 1e-17 * k)) {
        break
      }
    }
    kappa[high] <- k
  }
  kappa
}

#' Mean resultant length of the von Mises law and its inverse
#'
#' `A1(kappa)` is \eqn{A(\kappa) = I_1(\kappa)/I_0(\kappa)}{A(kappa) = I1(kappa)/I0(kappa)}, the
#' mean resultant length \eqn{E\cos(\theta - \mu)}{E cos(theta - mu)} of the von Mises law with
#' concentration \eqn{\kappa}{kappa}; `A1inv(r)` is the concentration whose mean resultant length
#' is `r`, which makes `A1inv(circ_rbar(x))` the maximum-likelihood estimate of \eqn{\kappa}{kappa}.
#'
#' `A1` is the ratio of the package's scaled Chebyshev series of \eqn{I_0}{I0} and \eqn{I_1}{I1}
#' (relative error about \eqn{10^{-16}}{1e-16}); `A1(Inf)` is 1.
#'
#' `A1inv` is exact to double precision (within \eqn{10^{-14}}{1e-14} relative over
#' \eqn{[10^{-300}, 1 - 10^{-16}]}{[1e-300, 1 - 1e-16]}): below \eqn{10^{-3}}{1e-3} it is the
#' series \eqn{2r + r^3 + 5r^5/6 + 19r^7/24}{2r + r^3 + 5r^5/6 + 19r^7/24}; below 1/2 Newton
#' steps on \eqn{A(\kappa) = r}{A(kappa) = r}; from 1/2 on Newton steps on the complement
#' \eqn{1 - A(\kappa) = 1 - r}{1 - A(kappa) = 1 - r}, evaluated without cancellation (trapezoidal
#' rule on its integral representation up to \eqn{\kappa = 25}{kappa = 25}, the asymptotic series
#' of \eqn{I_0}{I0} and \eqn{I_0 - I_1}{I0 - I1} beyond), so that
#' \eqn{\kappa \approx 1/(2(1 - r))}{kappa ~ 1/(2(1 - r))} keeps its digits as r approaches 1.
#' The closed-form approximation of Best and Fisher, used by other packages, errs by up to 1e-2
#' relative near r = 0.53 and is infinite at \eqn{r = 1 - 2^{-53}}{r = 1 - 2^-53}.
#'
#' @param kappa Vector of concentrations, \eqn{\ge 0}{>= 0} (`Inf` allowed).
#' @param r Vector of mean resultant lengths in \eqn{[0, 1]}.
#' @return A double vector of the length of the argument. NA gives NA and NaN gives NaN; a
#'   negative `kappa`, or an `r` outside \eqn{[0, 1]}, gives NaN with a warning. `A1inv(1)` is
#'   `Inf`, the limit (the estimate for a sample whose angles all coincide).
#' @references
#' Best, D. J. and Fisher, N. I. (1981). The bias of the maximum likelihood estimators of the
#' von Mises-Fisher concentration parameters. *Communications in Statistics - Simulation and
#' Computation* 10(5), 493--502.
#'
#' Abramowitz, M. and Stegun, I. A. (1964). *Handbook of Mathematical Functions*, 9.7.1 (the
#' asymptotic series of \eqn{I_\nu}{I_nu}).
#' @seealso [circ_fit()], [circ_rbar()], [dvm()].
#' @examples
#' A1(c(0, 1, 10, 1e6))
#' A1inv(c(0, 0.5, 0.9, 1 - 2^-53))
#' A1inv(A1(3))
#' @export
A1 <- function(kappa) {
  kappa <- .check_numeric(kappa, "kappa")
  out <- rep_len(NaN, length(kappa))
  ok <- !is.na(kappa) & kappa >= 0
  out[ok] <- .mean_resultant(kappa[ok])
  out[ok & is.infinite(kappa)] <- 1
  out[is.na(kappa)] <- kappa[is.na(kappa)]
  .nan_warn(out, list(kappa))
}

#' @rdname A1
#' @export
A1inv <- function(r) {
  r <- .check_numeric(r, "r")
  out <- rep_len(NaN, length(r))
  ok <- !is.na(r) & r >= 0 & r <= 1
  out[ok] <- .a1inv(r[ok])
  out[is.na(r)] <- r[is.na(r)]
  .nan_warn(out, list(r))
}
