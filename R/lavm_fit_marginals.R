# Posterior marginals of the lavm fit from its integration points: the latent components
# (fixed and random effects, linear predictors) as mixtures of the Gaussian approximations at the
# points, the hyperparameters from the approximation of log p(psi | y) itself.

.lavm_summary_cols <- c("mean", "sd", "0.025quant", "0.5quant", "0.975quant", "mode")

# Variances of a'x for the columns a of E (N x m, sparse), x ~ N(mode, Q^-1), Q = P'LL'P given
# by its factor: the squared norms of L^-1 P a.
.lavm_quad_var <- function(L, E) {
  M <- Matrix::solve(L, Matrix::solve(L, E, system = "P"), system = "L")
  # Column sums of squares on the slots: Matrix's S4 arithmetic builds and validates a new
  # matrix per call, at every integration point of every fit.
  if (!methods::is(M, "dgCMatrix")) return(Matrix::colSums(M * M))
  .Call("Ormat_C_lavm_csc_prod", M@p, M@i, M@x * M@x, rep.int(1, nrow(M)), nrow(M), TRUE,
        PACKAGE = "Ormathic")
}

# Normalised mixture weights of the integration points; points with a weight below 1e-12 of the
# largest are left out of the mixtures, whose moments they cannot move.
.lavm_mixture_weights <- function(integ) {
  w <- exp(integ$logw - max(integ$logw))
  keep <- which(is.finite(w) & w > 1e-12)
  list(index = keep, w = w[keep] / sum(w[keep]))
}

# Rows of a Gaussian mixture: means M and standard deviations S (rows x points), weights w.
# Quantiles by Newton's method on the mixture's distribution function, kept inside a bracket
# that bisection falls back on; all rows at once.
.lavm_mix_quantile <- function(M, S, w, p, mean, sd) {
  # A component without spread (a prediction row of zeros) is a point mass: its quantile is its
  # mean, which the bracket M +- 12 S then pins.
  S <- pmax(S, 1e-300)
  x <- mean + sd * stats::qnorm(p)
  lo <- apply(M - 12 * S, 1L, min)
  hi <- apply(M + 12 * S, 1L, max)
  scale <- pmax(sd, 1e-300)
  for (it in seq_len(100L)) {
    Z <- (x - M) / S
    Fx <- as.vector(stats::pnorm(Z) %*% w) - p
    fx <- as.vector((stats::dnorm(Z) / S) %*% w)
    below <- Fx < 0
    lo[below] <- x[below]
    hi[!below] <- x[!below]
    xn <- x - Fx / fx
    bad <- !is.finite(xn) | xn <= lo | xn >= hi
    xn[bad] <- 0.5 * (lo[bad] + hi[bad])
    done <- max(abs(xn - x) / scale) < 1e-10
    x <- xn
    if (done) break
  }
  x
}

.lavm_mix_table <- function(M, S, w, with_mode = TRUE) {
  mean <- as.vector(M %*% w)
  sd <- sqrt(pmax(as.vector((S * S + M * M) %*% w) - mean * mean, 0))
  q <- vapply(c(0.025, 0.5, 0.975), function(p) .lavm_mix_quantile(M, S, w, p, mean, sd),
              numeric(nrow(M)))
  q <- matrix(q, nrow(M))
  mode <- rep(NA_real_, nrow(M))
  if (with_mode) {
    for (i in seq_len(nrow(M))) {
      dens <- function(v) sum(w * stats::dnorm(v, M[i, ], S[i, ]))
      lim <- range(M[i, ] - 4 * S[i, ], M[i, ] + 4 * S[i, ])
      grid <- seq(lim[1L], lim[2L], length.out = 201L)
      g0 <- grid[which.max(vapply(grid, dens, 0))]
      step <- diff(grid[1:2])
      mode[i] <- stats::optimize(dens, c(g0 - step, g0 + step), maximum = TRUE,
                                 tol = 1e-10 * max(1, abs(g0)))$maximum
    }
  }
  tab <- data.frame(mean, sd, q[, 1L], q[, 2L], q[, 3L], mode)
  names(tab) <- .lavm_summary_cols
  tab
}

# The Gaussian approximation of every latent component at the integration points that carry
# weight: modes and marginal standard deviations (N x points).
.lavm_latent_points <- function(integ, weights) {
  ev <- integ$evals[weights$index]
  N <- length(ev[[1L]]$x)
  M <- vapply(ev, function(r) r$x, numeric(N))
  # The identity as a general sparse matrix: a diagonal one is converted at every solve.
  I <- Matrix::sparseMatrix(i = seq_len(N), j = seq_len(N), x = 1, dims = c(N, N))
  S <- vapply(ev, function(r) sqrt(.lavm_quad_var(r$L, I)), numeric(N))
  list(M = matrix(M, N), S = matrix(S, N), L = lapply(ev, function(r) r$L))
}

# The marginal of each hyperparameter psi_j on a fine grid of its own scale, from the points'
# log densities: in one dimension a spline through them; in more, the split Gaussian whose two
# scales along each standardised axis come from the log density's fall at an axis point
# (INLA's "asymmetric Gaussian"), combined over the axes for psi_j = mode_j + sum_k B_jk z_k.
# Grids stay within the bounds of the mode search: beyond them the approximation (and the
# engine's clamp of theta at 30) has nothing left to say, and exp() would overflow.
.lavm_hyper_grids <- function(mode, integ, bounds, n_grid = 2001L) {
  d <- length(mode$psi)
  if (d == 0L) return(list())
  lp0 <- mode$eval$lp
  z <- integ$z
  lp <- integ$lp
  ok <- is.finite(lp)
  if (d == 1L) {
    t <- integ$psi[ok, 1L]
    o <- order(t)
    f <- stats::splinefun(t[o], lp[ok][o], method = "natural")
    grid <- seq(max(min(t), bounds$lo[1L]), min(max(t), bounds$hi[1L]), length.out = n_grid)
    return(list(list(t = grid, logdens = f(grid) - lp0)))
  }
  # Scales s+ and s- along each axis from the axis point nearest radius 2 on each side.
  on_axis <- ok & rowSums(z != 0) == 1L
  scales <- matrix(NA_real_, d, 2L)
  for (k in seq_len(d)) {
    for (side in 1:2) {
      sel <- which(on_axis & (if (side == 1L) z[, k] > 0 else z[, k] < 0))
      if (length(sel) == 0L) {
        scales[k, side] <- 1
        next
      }
      r <- abs(z[sel, k])
      i <- sel[which.min(abs(r - 2))]
      fall <- max(lp0 - lp[i], 1e-3)
      scales[k, side] <- abs(z[i, k]) / sqrt(2 * fall)
    }
  }
  B <- integ$B
  lapply(seq_len(d), function(j) {
    b <- B[j, ]
    # Upwards in psi_j, axis k moves to the side of sign(b_k).
    up <- sqrt(sum((b * ifelse(b >= 0, scales[, 1L], scales[, 2L]))^2))
    down <- sqrt(sum((b * ifelse(b >= 0, scales[, 2L], scales[, 1L]))^2))
    grid <- seq(max(mode$psi[j] - 8 * down, bounds$lo[j]), min(mode$psi[j] + 8 * up, bounds$hi[j]),
                length.out = n_grid)
    dev <- grid - mode$psi[j]
    list(t = grid, logdens = -0.5 * (dev / ifelse(dev > 0, up, down))^2)
  })
}

# Mean, sd, quantiles and mode of exp(psi_j) (kappa or sigma) from psi_j's density on a fine grid.
.lavm_exp_table <- function(g) {
  t <- g$t
  dens <- exp(g$logdens - max(g$logdens))
  h <- diff(t)
  cdf <- c(0, cumsum(0.5 * h * (dens[-1L] + dens[-length(dens)])))
  total <- cdf[length(cdf)]
  dens <- dens / total
  cdf <- cdf / total
  trap <- function(v) sum(0.5 * h * (v[-1L] + v[-length(v)]))
  e <- exp(t)
  mean <- trap(e * dens)
  sd <- sqrt(max(trap(e * e * dens) - mean * mean, 0))
  q <- exp(stats::approx(cdf, t, c(0.025, 0.5, 0.975), ties = "ordered")$y)
  # The density of exp(psi) is dens(t) exp(-t): its mode.
  mode <- exp(t[which.max(g$logdens - t)])
  data.frame(mean = mean, sd = sd, `0.025quant` = q[1L], `0.5quant` = q[2L],
             `0.975quant` = q[3L], mode = mode, check.names = FALSE)
}
