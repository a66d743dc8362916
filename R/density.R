# Kernel density estimation on the circle with the von Mises kernel. The estimate is a
# trigonometric polynomial: with c_k = sum_j exp(-i k x_j) the sample's Fourier coefficients
# and w_k = I_k(kappa)/I_0(kappa) the kernel's,
#   f(z) = (1 + 2 Re sum_{k >= 1} w_k c_k exp(i k z)/n)/(2 pi),
# truncated where w_k < 1e-18 (K terms, about sqrt(90 kappa)). The c_k are exact: the moments of
# the points about a grid of m >= 4K cells (src/kde.cpp) and one FFT per moment give them to
# rounding, in one pass over the sample; the sum over k is then one inverse FFT on the output
# grid. Equal to the mean of the n kernels to about 1e-14 of the density's maximum, at the
# cost of the pass over the sample plus FFTs of length about 4K.

# The kernel's Fourier weights I_k(kappa)/I_0(kappa), k = 1, 2, ..., until they fall below
# 1e-18 (at least one), from the exponentially scaled Bessel functions (no overflow).
.kde_weights <- function(kappa) {
  if (kappa == 0) {
    return(0)
  }
  i0 <- bessel_i(kappa, 0, expon.scaled = TRUE)
  kmax <- ceiling(sqrt(90 * kappa)) + 30
  repeat {
    w <- bessel_i(kappa, seq_len(kmax), expon.scaled = TRUE) / i0
    if (w[kmax] < 1e-18) {
      break
    }
    kmax <- 2 * kmax
  }
  w[seq_len(max(1L, max(which(w >= 1e-18), 1L)))]
}

# sum_j exp(-i k x_j) for k = 1..K. Cells of width 2 pi/m with m >= 4K keep k |delta| <= pi/4;
# the Taylor series of exp(-i k delta) is cut after p terms, where (k |delta|)^(p+1)/(p+1)!
# is below 1e-18.
.kde_coefficients <- function(x, K) {
  m <- max(64L, 2L^ceiling(log2(4 * K)))
  r <- .pi_d * K / m
  p <- 1L
  while (r^(p + 1) / factorial(p + 1) > 1e-18) {
    p <- p + 1L
  }
  mom <- .Call("Ormat_C_kde_moments", x, m, p, PACKAGE = "Ormathic")
  fm <- stats::mvfft(t(matrix(mom, p + 1L)))
  k <- seq_len(K)
  z <- complex(real = 0, imaginary = -k)
  acc <- fm[k + 1L, p + 1L]
  for (q in rev(seq_len(p)) - 1L) {
    acc <- fm[k + 1L, q + 1L] + acc * z / (q + 1)
  }
  acc
}

# The estimate on the grid from + 2 pi j/(npt - 1), j = 0..npt - 1 (a closed turn): the
# coefficients, shifted to start at `from`, folded onto the npt - 1 points of a period and
# summed by one inverse FFT.
.kde_grid <- function(x, kappa, npt, from) {
  w <- .kde_weights(kappa)
  K <- length(w)
  a <- w * .kde_coefficients(x, K) / length(x)
  k <- seq_len(K)
  a <- a * complex(modulus = 1, argument = k * from)
  period <- npt - 1L
  fold <- complex(period)
  idx <- k %% period + 1L
  for (s in seq.int(1L, K, by = period)) {
    j <- s:min(K, s + period - 1L)
    fold[idx[j]] <- fold[idx[j]] + a[j]
  }
  y <- (1 + 2 * Re(stats::fft(fold, inverse = TRUE))) / .two_pi
  c(y, y[1L])
}

# Taylor's plug-in rule (as circular's bw.nrd.circular with its defaults): the kappa of the
# kernel, from the von Mises fit's kappa-hat, (3 n k^2 I2(2k)/(4 sqrt(pi) I0(k)^2))^(2/5), with
# the scaled Bessel functions, whose exponentials cancel.
.bw_taylor <- function(x) {
  kappa <- .a1inv(min(.circ_moments(x, FALSE)$rbar, 1))
  n <- length(x)
  num <- 3 * n * kappa^2 * bessel_i(2 * kappa, 2, expon.scaled = TRUE)
  (num / (4 * sqrt(.pi_d) * bessel_i(kappa, 0, expon.scaled = TRUE)^2))^(2 / 5)
}

# Likelihood cross-validation (as circular's bw.cv.ml.circular): the kappa in [lower, upper]
# maximising the mean leave-one-out log density, by optimize with circular's tolerance. All
# pairs of points are visited once per evaluation (src/kde.cpp).
.bw_cv <- function(x, lower = 0.1, upper = 50, tol = 1e-4) {
  loo <- function(kappa) {
    .Call("Ormat_C_kde_loo", x, kappa, .log_2pi + log(bessel_i(kappa, 0, expon.scaled = TRUE)),
          PACKAGE = "Ormathic")
  }
  bw <- stats::optimize(loo, lower = lower, upper = upper, tol = tol, maximum = TRUE)$maximum
  if (bw < lower + tol || bw > upper - tol) {
    warning(simpleWarning("the cross-validated bandwidth lies at an end of its range [0.1, 50]",
                          call = sys.call(-1L)))
  }
  bw
}

# An error in the user's call to circ_density (.stop serves the check helpers, one call deeper).
.kde_stop <- function(msg) {
  stop(simpleError(msg, call = sys.call(-1L)))
}

#' Kernel density estimate on the circle
#'
#' The von Mises kernel density estimate of a sample of angles, on a grid over the whole circle.
#'
#' The estimate is \eqn{\hat f(z) = n^{-1}\sum_j f_{vM}(z; x_j, \kappa)}{f(z) = mean_j
#' dvm(z, x_j, kappa)}: the bandwidth is the concentration \eqn{\kappa}{kappa} of the kernel (larger
#' is narrower), as in circular's `density.circular`. It is evaluated as the trigonometric
#' polynomial \eqn{(1 + 2\,\mathrm{Re}\sum_{k \ge 1} w_k c_k e^{ikz}/n)/(2\pi)}{(1 + 2 Re sum_k
#' w_k c_k exp(i k z)/n)/(2 pi)} with the kernel's exact Fourier weights \eqn{w_k =
#' I_k(\kappa)/I_0(\kappa)}{w_k = I_k(kappa)/I_0(kappa)} (from [bessel_i()], exponentially scaled)
#' up to the \eqn{k}{k} where they fall below \eqn{10^{-18}}{1e-18}, and the sample's exact
#' Fourier coefficients \eqn{c_k = \sum_j e^{-ikx_j}}{c_k = sum_j exp(-i k x_j)}: each angle is
#' taken as a cell of a fine grid plus an offset, whose Taylor series in the offset makes the
#' coefficients a few FFTs of per-cell moments, exact to rounding. The grid values are then one
#' inverse FFT. The result equals the direct sum of the kernels to about
#' \eqn{10^{-14}}{1e-14} of the density's maximum; a million angles take one pass in C++ and
#' some FFTs of a few thousand points.
#'
#' Bandwidth rules: `"taylor"`, Taylor's (2008) plug-in rule for the von Mises kernel,
#' \eqn{\kappa = [3n\hat\kappa^2 I_2(2\hat\kappa)/(4\sqrt\pi I_0(\hat\kappa)^2)]^{2/5}}{kappa =
#' (3 n k^2 I2(2k)/(4 sqrt(pi) I0(k)^2))^(2/5)} with \eqn{\hat\kappa}{k} the von Mises
#' maximum-likelihood concentration (circular's `bw.nrd.circular`); `"cv"`, likelihood
#' cross-validation: the \eqn{\kappa}{kappa} in \eqn{[0.1, 50]}{[0.1, 50]} maximising the mean
#' leave-one-out log density (circular's `bw.cv.ml.circular`, with its search and tolerance; it
#' costs \eqn{n^2}{n^2} kernel evaluations per step). A number is taken as \eqn{\kappa}{kappa}.
#'
#' @param x Vector of angles in radians, or an object of class `"circular"`. Missing or
#'   infinite values are an error. For the methods, a `"circ_density"` object.
#' @param bw The bandwidth: the kernel's concentration \eqn{\kappa > 0}{kappa > 0}, or the rule
#'   `"taylor"` (default) or `"cv"`.
#' @param kernel The kernel: `"vm"` (von Mises).
#' @param n Number of grid points over the closed turn `from` to `from + 2 * pi` (both ends
#'   included, as circular's default grid), at least 2.
#' @param adjust A factor applied to the bandwidth (as in circular, it multiplies
#'   \eqn{\kappa}{kappa}).
#' @param from Start of the grid (radians).
#' @return An object of class `"circ_density"`: a list with `x` (grid angles), `y` (density),
#'   `bw` (\eqn{\kappa}{kappa}), `bw.method`, `n` (sample size), `kernel`, `data` (the angles in
#'   radians), `data.name` and `call`.
#' @references
#' Taylor, C. C. (2008). Automatic bandwidth selection for circular density estimation.
#' *Computational Statistics and Data Analysis* 52(7), 3493--3500.
#' @seealso [dvm()], [circ_fit()].
#' @examples
#' set.seed(1)
#' x <- c(rvm(60, 0, 4), rvm(40, 2.5, 8))
#' d <- circ_density(x)
#' d
#' plot(d)
#' plot(d, type = "circle")
#' circ_density(x, bw = "cv")$bw
#' @export
circ_density <- function(x, bw = "taylor", kernel = "vm", n = 512L, adjust = 1, from = 0) {
  name <- paste(deparse(substitute(x), 500L), collapse = " ")
  x <- .check_angle(x, "x")
  kernel <- .match_arg(kernel, "kernel")
  from <- .check_angle(from, "from")
  n <- .check_numeric(n, "n")
  adjust <- .check_numeric(adjust, "adjust")
  if (length(n) != 1L || is.na(n) || n < 2 || n > 2^28) {
    .kde_stop("'n' must be a single number of grid points, at least 2")
  }
  if (length(from) != 1L || !is.finite(from)) {
    .kde_stop("'from' must be a single finite angle")
  }
  if (length(adjust) != 1L || !is.finite(adjust) || adjust <= 0) {
    .kde_stop("'adjust' must be a single positive number")
  }
  if (anyNA(x) || any(!is.finite(x))) {
    stop(simpleError("'x' has missing or infinite values", call = sys.call()))
  }
  if (length(x) < 2L) {
    stop(simpleError("at least two angles are needed", call = sys.call()))
  }
  method <- "given"
  if (is.character(bw)) {
    rules <- c("taylor", "cv")
    i <- if (length(bw) == 1L && !is.na(bw)) pmatch(bw, rules) else NA
    if (is.na(i)) {
      .kde_stop("'bw' must be a positive number or one of \"taylor\", \"cv\"")
    }
    method <- rules[[i]]
    bw <- if (method == "taylor") .bw_taylor(x) else .bw_cv(x)
  } else {
    bw <- .check_numeric(bw, "bw")
  }
  kappa <- adjust * bw
  if (length(kappa) != 1L || is.na(kappa) || kappa <= 0 || kappa > 1e8) {
    .kde_stop(sprintf("'bw' must be a single concentration in (0, 1e8]%s",
                  if (method == "taylor") " (Taylor's rule: a sample without a mean direction)" else ""))
  }
  n <- as.integer(n)
  grid <- from + .two_pi * (seq_len(n) - 1L) / (n - 1L)
  structure(list(x = grid, y = .kde_grid(x, kappa, n, from), bw = kappa, bw.method = method,
                 n = length(x), kernel = kernel, data = x, data.name = name, call = match.call()),
            class = "circ_density")
}

#' @rdname circ_density
#' @param ... Further arguments: ignored by `print()`; passed to [graphics::plot()] (linear) or
#'   [graphics::plot.window()] (circle) by `plot()`.
#' @export
print.circ_density <- function(x, ...) {
  rule <- c(taylor = "Taylor's plug-in rule", cv = "likelihood cross-validation",
            given = "given")[[x$bw.method]]
  cat(sprintf("Circular kernel density estimate, von Mises kernel, %d angles (%s)\n", x$n,
              x$data.name))
  cat(sprintf("bandwidth: kappa = %.6g (%s)\n", x$bw, rule))
  top <- which.max(x$y)
  cat(sprintf("grid of %d angles from %.4g to %.4g; density from %.4g to %.4g, highest at %.4g\n",
              length(x$x), x$x[1L], x$x[length(x$x)], min(x$y), max(x$y), x$x[top]))
  invisible(x)
}

#' @rdname circ_density
#' @param type `"linear"` (density against angle) or `"circle"` (the density drawn outwards from
#'   the unit circle, the sample as ticks on it).
#' @param main Title.
#' @export
plot.circ_density <- function(x, type = c("linear", "circle"), main = NULL, ...) {
  type <- .match_arg(type, "type")
  if (is.null(main)) {
    main <- sprintf("Kernel density, kappa = %.3g, n = %d", x$bw, x$n)
  }
  if (type == "linear") {
    graphics::plot(x$x, x$y, type = "l", xlab = "angle (radians)", ylab = "density",
                   main = main, ...)
    if (x$n <= 5000L) {
      a <- (x$data - x$x[1L]) %% .two_pi + x$x[1L]
      graphics::rug(a)
    }
    return(invisible(x))
  }
  r <- 1 + 0.6 * x$y / max(x$y)
  graphics::plot.new()
  graphics::plot.window(xlim = c(-1.7, 1.7), ylim = c(-1.7, 1.7), asp = 1, ...)
  graphics::title(main = main)
  th <- seq(0, .two_pi, length.out = 361L)
  graphics::lines(cos(th), sin(th), col = "grey40")
  graphics::lines(r * cos(x$x), r * sin(x$x), col = "firebrick", lwd = 2)
  if (x$n <= 5000L) {
    graphics::segments(0.95 * cos(x$data), 0.95 * sin(x$data), cos(x$data), sin(x$data))
  }
  graphics::text(c(1.6, 0, -1.6, 0), c(0, 1.6, 0, -1.6), c("0", "pi/2", "pi", "-pi/2"),
                 cex = 0.8)
  invisible(x)
}
