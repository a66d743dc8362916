# The distribution function of the centred von Mises law to the last digits, and its inverse.
#
# The table of grid.R carries, besides its logits, the exact log probabilities of its lower-half
# nodes. F at an angle x <= 0 is then the probability of the node below x plus the mass between
# that node and x, integrated from the density by Gauss-Legendre after the exponential transform
# of .grid_log_masses; the two are added on the log scale, so both are positive and nothing
# cancels. Angles above 0 are read through the symmetry 1 - F(x) = F(-x), so each tail is a lower
# half value and keeps its relative accuracy.
#
# Where the tabulated probabilities cannot serve (log F < .vmx_deep, where the table's nodes are
# sparse or only approximate; any kappa when no table is built), the tail integral is written
# with c = cos(t / 2), c_x = cos(x / 2), s_x = sin(x / 2), Y = 2 kappa c_x^2 and
# z = 2 Y (1 - c / c_x):
#   F(x) = f(x) R(x),  R(x) = 1 / (2 kappa c_x) * int_0^{2Y} exp(-z + z^2 / (4Y)) q(z)^(-1/2) dz,
#   q(z) = s_x^2 + c_x^2 (z / Y) (1 - z / (4Y)),
# (exact: with c = c_x (1 - z / (2Y)), exp(kappa cos t) is the density at x times
# exp(-z + z^2 / (4Y)), and dt = 2 dc / sqrt(1 - c^2)). The integrand is smooth and decays like
# exp(-z), so deep tails (log F of -1e6 and beyond) keep their relative accuracy on the log
# scale.
#
# For kappa >= .vmx_big the law is a normal law in u = 2 sqrt(kappa) sin(x / 2): with
# t = 2 asin(u / (2 sqrt(kappa))), dt = du / (sqrt(kappa) sqrt(1 - u^2 / (4 kappa))) and
# I0(kappa) = e^kappa / sqrt(2 pi kappa) (1 + 1 / (8 kappa) + O(kappa^-2)),
#   F(x) = Phi(u) - u phi(u) / (8 kappa) + O(u^4 / kappa^2),
# below 1e-16 relative for |u| < 40 once kappa >= 1e10.

.vmx_big <- 1e10
# Below 1e-100 the table's nodes thin out (grid.R): the tail integral takes over there.
.vmx_deep <- -230
.vmx_gl <- c(.grid_gauss(8L), ends = 0)
.vmx_gl4 <- .grid_gauss(4L)

# log(exp(a) + exp(b)), elementwise; -Inf terms allowed.
.vmx_lse <- function(a, b) {
  m <- pmax(a, b)
  r <- m + log1p(exp(pmin(a, b) - m))
  r[m == -Inf] <- -Inf
  r
}

# log I0(kappa) - kappa for kappa >= .vmx_big, from the asymptotic series.
.vmx_log_i0e_big <- function(kappa) {
  -0.5 * (.log_2pi + log(kappa)) + log1p(1 / (8 * kappa) * (1 + 9 / (16 * kappa)))
}

# log density of the centred law at x for kappa >= .vmx_big (vectors), formed without overflow.
.vmx_logdens_big <- function(x, kappa) {
  s <- sin(x / 2)
  -(2 * s) * (kappa * s) - .log_2pi - .vmx_log_i0e_big(kappa)
}

# Gauss-Laguerre nodes and weights (weight e^-z on [0, Inf)) by the Golub-Welsch eigenproblem.
.vmx_laguerre <- function(k) {
  i <- seq_len(k - 1L)
  jac <- diag(2 * seq_len(k) - 1)
  jac[cbind(i, i + 1L)] <- i
  jac[cbind(i + 1L, i)] <- i
  e <- eigen(jac, symmetric = TRUE)
  o <- order(e$values)
  list(x = e$values[o], w = e$vectors[1L, o]^2)
}
.vmx_lag <- .vmx_laguerre(30L)

# log F at x in [-pi, 0] by the closed-form tail integral, given log f(x) (vectors of one
# length; kappa > 0).
.vmx_log_tail <- function(x, kappa, log_dens) log_dens + .vmx_log_ratio(x, kappa)

# Panel edges for .vmx_log_ratio, in units of the integrand's decay length: by the last the
# integrand is below e^-70 of its value at the start.
.vmx_edges <- c(0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 9, 10.5, 12, 14, 16, 19, 22, 26,
                30, 35, 41, 48, 56, 66, 78)

# log(F / f) at x in [-pi, 0], from the tail integral (kappa > 0). For Y > 200 the factor exp(z^2 / (4Y)) q(z)^(-1/2) of e^-z is smooth over
# the nodes of a 30-point Gauss-Laguerre rule (all below 115 < 2Y; q vanishes only at
# z = -4 kappa c_x (1 - c_x), beyond 2 kappa s_x^2 > 230 in the far tail where this serves).
# Otherwise [0, 2Y] is cut into panels on the scale of exp(-z).
.vmx_log_ratio <- function(x, kappa) {
  n <- length(x)
  if (n == 0L) {
    return(numeric(0))
  }
  kappa <- rep_len(kappa, n)
  s <- sin(x / 2)
  cx <- cos(x / 2)
  s2 <- s * s
  c2 <- cx * cx
  y <- kappa * (2 * c2)
  # z / Y is formed as (z / (2 c_x^2)) / kappa: Y itself overflows for kappa near the largest
  # double, where z / Y is still comparable to s_x^2.
  G <- function(z, i) {
    zy <- (z / (2 * c2[i])) / kappa[i]
    -z * (1 - zy / 4) - 0.5 * log(s2[i] + c2[i] * zy * (1 - zy / 4))
  }
  acc <- numeric(n)
  lag <- which(y > 200)
  if (length(lag)) {
    a <- 0
    for (j in seq_along(.vmx_lag$x)) {
      z <- .vmx_lag$x[j]
      a <- a + .vmx_lag$w[j] * exp(G(z, lag) + z)
    }
    acc[lag] <- log(a)
  }
  pan <- which(y <= 200)
  if (length(pan)) {
    # z is measured in the integrand's own decay length: the panels of .vmx_edges (width 1/2
    # near 0, growing where exp(-z) is negligible), each by 8-point Gauss-Legendre, up to 2Y.
    w <- 2 * y[pan]
    a <- 0
    z0 <- 0
    for (k in 2:length(.vmx_edges)) {
      z1 <- pmin(.vmx_edges[k], w)
      h <- z1 - z0
      for (j in seq_along(.vmx_gl$x)) {
        a <- a + (h * .vmx_gl$w[j]) * exp(G(z0 + h * .vmx_gl$x[j], pan))
      }
      z0 <- z1
    }
    acc[pan] <- log(a)
  }
  acc - log(2) - log(kappa) - log(cx)
}

# Log masses of exp(G) over [t0, t1] given G at both ends: G's chord integrates in closed form
# and is inverted exactly, Gauss-Legendre sees exp(G - chord) only (as .grid_log_masses, for a
# general log integrand Gfun evaluated elementwise).
.vmx_chord_mass <- function(t0, t1, g0, g1, Gfun, gl = .vmx_gl) {
  h <- t1 - t0
  up <- g1 >= g0
  c <- abs(g1 - g0)
  gmax <- pmax(g0, g1)
  # e / c and log1p(-u e) / c keep their relative accuracy for any c > 0; only c = 0 needs the
  # plain rule (cutting over earlier would drop the factor e / c = 1 - c / 2 + ...).
  tiny <- c == 0
  e <- -expm1(-c)
  lw <- log(e / c)
  lw[tiny] <- 0
  heavy <- t0
  heavy[up] <- t1[up]
  step <- h
  step[up] <- -h[up]
  acc <- 0
  for (j in seq_along(gl$x)) {
    s <- -log1p(-gl$x[j] * e) / c
    s[tiny] <- gl$x[j]
    acc <- acc + gl$w[j] * exp(Gfun(heavy + s * step) - (gmax - c * s))
  }
  out <- log(h) + gmax + lw + log(acc)
  out[h <= 0] <- -Inf
  out
}

# F (or log F) of the centred law at x in [-pi, 0] for one kappa >= 0, with its table `tab`
# (NULL for kappa >= .vmx_big).
.vmx_lower <- function(x, kappa, tab, log = TRUE) {
  n <- length(x)
  out <- numeric(n)
  if (length(kappa) > 1L || (is.null(tab) && kappa < .vmx_big)) {
    return(.vmx_lower_many(x, rep_len(kappa, n), log))
  }
  if (kappa >= .vmx_big) {
    u <- (2 * sqrt(kappa)) * sin(x / 2)
    lp <- stats::pnorm(u, log.p = TRUE)
    deep <- which(is.na(lp) | lp < .vmx_deep)
    if (log) {
      out <- lp + log1p(-u * exp(stats::dnorm(u, log = TRUE) - lp) / (8 * kappa))
    } else {
      out <- stats::pnorm(u) - u * stats::dnorm(u) / (8 * kappa)
    }
    if (length(deep)) {
      l <- .vmx_log_tail(x[deep], kappa, .vmx_logdens_big(x[deep], kappa))
      out[deep] <- if (log) l else exp(l)
    }
    return(out)
  }
  node <- tab$node
  j <- findInterval(x, node$angle)
  # Below the table's first node, and where its nodes are sparse (F < 1e-100), the tail
  # integral; elsewhere the node's probability plus the mass from the node to x.
  deep <- node$deep[j + 1L]
  if (!any(deep)) {
    out <- .vmx_from_node(x, j, kappa, node)
  } else {
    near <- which(!deep)
    out[near] <- .vmx_from_node(x[near], j[near], kappa, node)
  }
  if (log) {
    out <- log(out)
  }
  if (any(deep)) {
    far <- which(deep)
    l <- if (kappa > 0) .vmx_log_tail(x[far], kappa, .grid_logdens(x[far], kappa)) else log(0)
    out[far] <- if (log) l else exp(l)
  }
  out
}

# F (or log F) at x in [-pi, 0] with a concentration per element and no table: the normal form
# for kappa >= .vmx_big; otherwise a few Gauss-Legendre points per element over a window that
# depends on the element alone, so that all elements are integrated at once:
# - near the mode (A = 2 kappa sin(x / 2)^2 <= .vmx_mode_a and x >= -2, so F >= 0.15),
#   F = 1/2 - f(0) int_x^0 exp(-2 kappa sin(t / 2)^2) dt: the integrand varies by at most e^A
#   over [x, 0] (16 points), and 1/2 - G loses at most a factor 3 of G's relative accuracy;
# - elsewhere F = f(x) int_0^D exp(h(d)) dd, h(d) = log f(x - d) - log f(x)
#   = 2 kappa sin(x - d / 2) sin(d / 2) (a product of sines: nothing cancels, and the
#   normalisation is that of f(x), one Bessel function per element). h falls monotonically
#   from 0 to -V, V = 2 kappa cos(x / 2)^2, at -pi; the window ends at -pi or where h = -40
#   (cos(x - D) = cos x - 40 / kappa), beyond which the mass is below e^-40 of the window's.
#   Up to V = .vmx_v16 e-folds 16 points over the window integrate the (entire) integrand to
#   rounding; beyond, where it is close to exp(-40 d / D) in the far tail and to a Gaussian
#   near the mode, 16 points over [0, D / 4] and 16 over [D / 4, D] (one 32-point rule over
#   the window leaves 3e-14, tested against 8-point panels on the decay length).
.vmx_window <- 40
.vmx_mode_a <- 0.5
.vmx_v16 <- 8
.vmx_gl16 <- .grid_gauss(16L)
# 8 points in their place: F to about 1e-7, for the quantiles' first steps.
.vmx_gl8 <- .grid_gauss(8L)

.vmx_lower_many <- function(x, kappa, log = TRUE, gl = .vmx_gl16, ratio = FALSE) {
  n <- length(x)
  out <- numeric(n)
  lr <- if (ratio) numeric(n)
  big <- kappa >= .vmx_big
  if (any(big)) {
    b <- which(big)
    u <- (2 * sqrt(kappa[b])) * sin(x[b] / 2)
    lp <- stats::pnorm(u, log.p = TRUE)
    l <- lp + log1p(-u * exp(stats::dnorm(u, log = TRUE) - lp) / (8 * kappa[b]))
    deep <- which(is.na(lp) | lp < .vmx_deep)
    if (length(deep)) {
      bd <- b[deep]
      l[deep] <- .vmx_log_tail(x[bd], kappa[bd], .vmx_logdens_big(x[bd], kappa[bd]))
    }
    out[b] <- l
    if (ratio) {
      lr[b] <- l - .vmx_logdens_big(x[b], kappa[b])
      far <- which(l < -700)
      lr[b[far]] <- .vmx_log_ratio(x[b[far]], kappa[b[far]])
    }
  }
  zero <- kappa == 0
  out[zero] <- log(((x[zero] + .pi_d) + .pi_lo) / (2 * .pi_d))
  if (ratio) lr[zero] <- out[zero] + .log_2pi
  rest <- which(!big & !zero)
  if (length(rest)) {
    xr <- x[rest]
    kr <- kappa[rest]
    s <- sin(xr / 2)
    mode <- (2 * s) * (kr * s) <= .vmx_mode_a & xr >= -2
    if (any(mode)) {
      i <- which(mode)
      r <- .vmx_mode_many(xr[i], kr[i], gl)
      out[rest[i]] <- r$lf
      if (ratio) lr[rest[i]] <- r$lr
    }
    if (!all(mode)) {
      i <- which(!mode)
      r <- .vmx_window_many(xr[i], kr[i], gl)
      out[rest[i]] <- r$lf
      if (ratio) lr[rest[i]] <- r$lr
    }
  }
  if (ratio) {
    return(list(lf = out, lr = lr))
  }
  if (log) out else exp(out)
}

# log F = log(1/2 - G) near the mode (see .vmx_lower_many), G by 16-point Gauss-Legendre on
# [x, 0] relative to f(0); with log(F / f) beside it (lists lf, lr).
.vmx_mode_many <- function(x, kappa, gl = .vmx_gl16) {
  m <- length(x)
  g0 <- .Call("Ormat_C_dvm", double(m), double(m), kappa, TRUE, PACKAGE = "Ormathic")
  k2 <- -2 * kappa
  acc <- 0
  for (j in seq_along(gl$x)) {
    s <- sin(x * (gl$x[j] / 2))
    acc <- acc + gl$w[j] * exp((k2 * s) * s)
  }
  lf <- log(0.5 - exp(g0) * (-x) * acc)
  s <- sin(x / 2)
  list(lf = lf, lr = lf - (g0 + (k2 * s) * s))
}

# log F = log f(x) + log of the window's integral (see .vmx_lower_many), and the latter
# log(F / f) (lists lf, lr).
.vmx_window_many <- function(x, kappa, gl = .vmx_gl16) {
  m <- length(x)
  gx <- .Call("Ormat_C_dvm", x, double(m), kappa, TRUE, PACKAGE = "Ormathic")
  cx <- cos(x / 2)
  v <- (2 * kappa) * (cx * cx)
  # Distances back from x are kept as such: near -pi, x - distance rounds, the widths must not.
  len <- (x + .pi_d) + .pi_lo
  d <- len
  cut <- which(v > .vmx_window)
  if (length(cut)) {
    # (v > 40 makes cos x - 40 / kappa > -1; pmax keeps a rounding below -1 from acos)
    d[cut] <- pmin(x[cut] + acos(pmax(cos(x[cut]) - .vmx_window / kappa[cut], -1)), len[cut])
  }
  k2 <- 2 * kappa
  # One panel [0, D] up to V = .vmx_v16, two panels [0, D / 4], [D / 4, D] beyond: the
  # half-distances h = d / 2 at which h is evaluated, as fractions of D / 2.
  acc <- numeric(m)
  for (rule in 1:2) {
    i <- if (rule == 1L) which(v <= .vmx_v16) else which(v > .vmx_v16)
    if (!length(i)) next
    panels <- if (rule == 1L) list(c(0, 1)) else list(c(0, 0.25), c(0.25, 1))
    # sin(x - h) = sin x cos h - cos x sin h, cos h = sqrt(1 - sin^2 h) (h <= pi / 2): one sine
    # per point. The two terms have one sign for x >= -pi / 2; below, they cancel only where
    # x - h nears -pi, whose distance is then about that of x, so h keeps its relative accuracy.
    sx <- sin(x[i])
    cx <- cos(x[i])
    di <- d[i] / 2
    ki <- k2[i]
    a <- 0
    for (pn in panels) {
      w <- gl$w * (pn[2L] - pn[1L])
      f <- pn[1L] + gl$x * (pn[2L] - pn[1L])
      for (j in seq_along(f)) {
        sh <- sin(di * f[j])
        a <- a + w[j] * exp((ki * sh) * (sx * sqrt(1 - sh * sh) - cx * sh))
      }
    }
    acc[i] <- a
  }
  lr <- log(d * acc)
  list(lf = gx + lr, lr = lr)
}

# F at x from the node j below it: between neighbouring nodes log f changes by about 0.01 (the
# table spaces its nodes so), so a plain 4-point Gauss-Legendre rule is exact to rounding.
.vmx_from_node <- function(x, j, kappa, node) {
  n <- length(x)
  a <- node$angle[j]
  h <- x - a
  zero <- double(n)
  kap <- rep_len(kappa, n)
  acc <- 0
  w <- .vmx_gl4$w * exp(-node$shift)
  for (k in 1:4) {
    acc <- acc + w[k] * exp(.Call("Ormat_C_dvm", a + h * .vmx_gl4$x[k], zero, kap, TRUE,
                                  PACKAGE = "Ormathic"))
  }
  node$cdf[j] + h * acc
}

.vmx_log_lower <- function(x, kappa, tab) .vmx_lower(x, kappa, tab, TRUE)

# Log density of the centred law at x (any kappa in range).
.vmx_logdens <- function(x, kappa) {
  if (length(kappa) == 1L) {
    return(if (kappa >= .vmx_big) .vmx_logdens_big(x, kappa) else .grid_logdens(x, kappa))
  }
  out <- .Call("Ormat_C_dvm", x, double(length(x)), kappa, TRUE, PACKAGE = "Ormathic")
  big <- which(kappa >= .vmx_big)
  out[big] <- .vmx_logdens_big(x[big], kappa[big])
  out
}

# P[Theta <= x] (lower) or P[Theta > x] of the centred law at centred angles x in [-pi, pi]
# (NA allowed), plain or log.
.vmx_cdf <- function(x, kappa, tab, lower, log.p) {
  y <- if (lower) x else -x
  ok <- !is.na(y)
  out <- y
  yy <- if (all(ok)) y else y[ok]
  pos <- which(yy > 0)
  if (length(kappa) > 1L && !all(ok)) {
    kappa <- kappa[ok]
  }
  r <- .vmx_lower(-abs(yy), kappa, tab, log.p)
  if (length(pos)) {
    # Above 0 the other tail, which is at most 1/2: 1 - F loses nothing.
    r[pos] <- if (log.p) .log1mexp(r[pos]) else 1 - r[pos]
  }
  out[ok] <- r
  out
}

# Centred angles y in [-pi, 0] with log F(y) = lt (lt <= log(1/2), NA allowed), by Newton steps
# on log F from the table's quantile (or the normal law's for large kappa).
.vmx_solve <- function(lt, kappa, tab) {
  out <- lt
  ok <- which(!is.na(lt))
  if (!length(ok)) {
    return(out)
  }
  l <- lt[ok]
  y <- numeric(length(l))
  small <- l < -700
  if (is.null(tab)) {
    # No table (large or many kappa): the normal law's quantile, the uniform law's for small
    # kappa; far out, log F is about -2 kappa sin(y / 2)^2.
    kappa <- rep_len(kappa, length(lt))[ok]
    # (with the 1 / kappa term of F = Phi(u) - u phi(u) / (8 kappa) + ...)
    u <- stats::qnorm(l, log.p = TRUE) * (1 + 0.125 / kappa) / (2 * sqrt(kappa))
    y <- 2 * asin(pmax(u, -1))
    flat <- kappa < 1
    y[flat] <- 2 * .pi_d * exp(l[flat]) - .pi_d
    y[small] <- -2 * asin(pmin(sqrt((-l[small] / 2) / kappa[small]), 1))
  } else {
    y[!small] <- .Call("Ormat_C_qvm", exp(l[!small]), double(sum(!small)), tab$angle,
                       tab$logit, PACKAGE = "Ormathic")
    y[small] <- .grid_interp(l[small], tab$logit, tab$angle)
  }
  y[is.na(y)] <- -.pi_d / 2
  y <- pmin(pmax(y, -.pi_d), 0)
  # F is 0 at -pi and 1/2 at 0: those ends are answered as they are.
  live <- which(l > -Inf & l < -.log_2)
  y[l == -Inf] <- -.pi_d
  y[l >= -.log_2] <- 0
  # Steps on log F, whose slope is f / F. Without a table and with many kappa the first steps
  # read F from 8 points per panel (within 5e-5 in log F, at half the cost), until their
  # residual is small; the exact F then usually needs one step only.
  many <- is.null(tab) && length(kappa) > 1L
  cheap <- many
  todo <- live
  for (it in 1:20) {
    if (!length(live) || (cheap && it > 8L)) {
      if (!cheap) break
      cheap <- FALSE
      live <- todo
    }
    yl <- y[live]
    kl <- if (length(kappa) == 1L) kappa else kappa[live]
    if (many) {
      # (F / f comes with F, from the window's integral itself)
      v <- .vmx_lower_many(yl, kl, TRUE, if (cheap) .vmx_gl8 else .vmx_gl16, ratio = TRUE)
      lf <- v$lf
      ratio <- exp(v$lr)
    } else {
      lf <- .vmx_log_lower(yl, kl, tab)
      # F / f; far out, where log F and log f are huge and their difference would be rounding,
      # from the tail integral directly.
      ratio <- exp(lf - .vmx_logdens(yl, kl))
      far <- which(lf < -700 & kl > 0)
      ratio[far] <- exp(.vmx_log_ratio(yl[far], if (length(kl) == 1L) kl else kl[far]))
    }
    # A step of the inverse function's Taylor series to third order in h = log F - l, with
    # rho = h' = f / F, A = h'' / h' = g' - rho, h''' / h' = A^2 + g'' - rho A, g' = -kappa sin y
    # and g'' = -kappa cos y: from the table's angle (h within 1e-5) one step leaves ~1e-20.
    r <- lf - l[live]
    d <- r * ratio
    rho <- 1 / ratio
    A <- -kl * sin(yl) - rho
    # (formed from the dimensionless A d: A^2 alone overflows for kappa near the largest double)
    Ad <- A * d
    step <- d * (1 + Ad / 2 + (2 * Ad * Ad + ((kl * cos(yl)) * d) * d + (rho * d) * Ad) / 6)
    # Within 1/2 of -pi a Newton step is taken on log(y + pi), on which log F is nearly linear
    # there: from the table's angle to one 1e-14 from -pi it then takes a few steps, not dozens.
    t <- (yl + .pi_d) + .pi_lo
    near <- which(t < 0.5)
    # Far from the answer the series is no guide: Newton's step.
    newton <- which(abs(r) > 0.3)
    step[newton] <- d[newton]
    step[near] <- d[near]
    step[is.na(step)] <- 0
    yn <- yl - step
    yn[near] <- (t[near] * exp(-step[near] / t[near]) - .pi_lo) - .pi_d
    yn[yn < -.pi_d] <- -.pi_d
    yn[yn > 0] <- yl[yn > 0] / 2
    y[live] <- yn
    # The series step from a residual below 1e-4 leaves ~1e-16; Newton's, on the nearly linear
    # log scale near -pi, from 1e-8.
    # The cheap phase ends sooner: its step from 0.03 leaves ~1e-6 beside F's own 5e-5, and
    # the exact F then needs one step (fewer than one element in a hundred takes two).
    tol <- rep_len(if (cheap) 0.03 else 1e-4, length(live))
    if (!cheap) tol[near] <- 1e-8
    live <- live[abs(r) > tol & abs(yn - yl) > 4e-16 * abs(yn)]
  }
  out[ok] <- y
  out
}

# Centred quantiles: angles phi with P[Theta <= phi] = p (lower) or P[Theta > phi] = p, plain or
# log. Invalid p must have been set to NA by the caller.
.vmx_quantile <- function(p, kappa, tab, lower, log.p) {
  half <- if (log.p) p > -.log_2 else p > 0.5
  half[is.na(half)] <- FALSE
  lt <- if (log.p) p else log(p)
  if (any(half)) {
    lt[half] <- if (log.p) .log1mexp(p[half]) else log1p(-p[half])
  }
  y <- .vmx_solve(lt, kappa, tab)
  # The lower half of the centred law serves the smaller tail; the other is its mirror.
  flip <- if (lower) half else !half
  y[flip] <- -y[flip]
  y
}

# Splits the elements by distinct valid kappa and calls fun(idx, kappa, table) for each group
# (table NULL where kappa >= .vmx_big, whose law needs none, unless `table_big`); with `many`
# and more than
# .vmx_many_groups distinct values, calls fun(idx, kappa vector, NULL) once instead. Invalid
# kappa gives NaN, NA/NaN kappa gives NA/NaN.
# Above this many distinct concentrations the exact functions go table-free.
.vmx_many_groups <- 4L

.vmx_by_kappa <- function(kappa, fun, many = TRUE, table_big = FALSE) {
  out <- rep_len(NaN, length(kappa))
  ok <- !is.na(kappa) & !.grid_bad_kappa(kappa)
  if (any(ok)) {
    which <- .grid_choice()
    k <- kappa[ok] + 0
    pos <- which(ok)
    if (all(k == k[1L])) {
      groups <- list(pos)
    } else {
      key <- match(k, k)
      # Many distinct concentrations: one table-free call rather than a table each (a table
      # costs some 3-6 ms, the table-free path some 1.5 us per element and distribution value).
      if (many && length(unique(key)) > .vmx_many_groups) {
        out[pos] <- fun(pos, k, NULL)
        out[is.na(kappa)] <- kappa[is.na(kappa)]
        return(out)
      }
      groups <- split(pos, key)
    }
    for (grp in groups) {
      kk <- kappa[grp[1L]] + 0
      out[grp] <- fun(grp, kk, if (kk < .vmx_big || table_big) .grid_get(kk, which) else NULL)
    }
  }
  out[is.na(kappa)] <- kappa[is.na(kappa)]
  out
}
