# The in-package lavm fit, in stages: the formula and its bar terms -> a model frame and the sparse
# design -> the Laplace approximation of p(psi | y) at one hyperparameter vector psi (Newton for
# the latent mode, one compiled engine call per pass over the data) -> the mode of p(psi | y) and
# its Hessian -> integration over psi on a grid or central composite design -> posterior
# marginals (R/lavm_fit_marginals.R) -> the classed object and its methods
# (R/lavm_fit_methods.R).

# ---- The engine routine as the fit calls it ------------------------------------------------------

# One .Call of the engine routine through the fit's registered routine: command 1 (initial
# value block), 2 (log prior of theta) or 3 (log-likelihood at y[i], eta[i], with the two
# derivatives in eta when `derivs`). `theta` of length 0 stands for the null pointer.
.lavm_engine_eval <- function(record, cmd, theta = numeric(0), y = numeric(0), eta = numeric(0),
                              derivs = FALSE) {
  .Call("Ormat_C_lavm_engine_eval", record, as.integer(cmd), as.double(theta), y, eta, derivs,
        PACKAGE = "Ormathic")
}

# The data record's entries as the engine receives them: the settings that differ from the
# engine's defaults. The engine reads every entry of the record on every call, once per
# observation here, and documents that a missing name takes its default, which is the default of
# lavm_settings(); the values it computes are the same either way (a test holds them so).
.lavm_record <- function(settings) {
  keep <- !vapply(names(settings), function(k) identical(settings[[k]], .lavm_engine_defaults[[k]]),
                  NA)
  settings[keep]
}
.lavm_engine_defaults <- list(lavm.link = 0, lavm.prior = 0, lavm.u = 0.5, lavm.alpha = 0.5,
                              lavm.initial.theta = 6, lavm.fixed.theta = 0)

# The direction a linear predictor points to under each link (where the engine's von Mises
# angle is 0), and back: the fit's fitted directions, and the start of the intercept.
.lavm_inverse_link <- function(eta, link) {
  switch(link + 1L,
         2 * atan(eta),
         .two_pi * stats::plogis(eta) - .pi_d,
         .two_pi * stats::pnorm(eta) - .pi_d)
}
# The von Mises angle the engine scores: y carried by the link and moved by eta.
.lavm_vm_angle <- function(y, eta, link) {
  g <- (y + .pi_d) / .two_pi
  switch(link + 1L,
         2 * atan(tan(y / 2) - eta),
         .two_pi * stats::plogis(stats::qlogis(g) - eta) - .pi_d,
         .two_pi * stats::pnorm(stats::qnorm(g) - eta) - .pi_d)
}
.lavm_link <- function(y, link) {
  g <- (y + .pi_d) / .two_pi
  switch(link + 1L, tan(y / 2), stats::qlogis(g), stats::qnorm(g))
}

# ---- Formula ------------------------------------------------------------------------------------

.lavm_is_bar <- function(e) {
  if (is.call(e) && identical(e[[1L]], as.name("("))) e <- e[[2L]]
  is.call(e) && (identical(e[[1L]], as.name("|")) || identical(e[[1L]], as.name("||")))
}

# The right-hand side without its bar terms (NULL when nothing is left) and the bar terms found,
# in order. A bar term may stand anywhere in a sum or difference.
.lavm_strip_bars <- function(e) {
  if (.lavm_is_bar(e)) {
    if (is.call(e) && identical(e[[1L]], as.name("("))) e <- e[[2L]]
    return(list(expr = NULL, bars = list(e)))
  }
  if (is.call(e) && (identical(e[[1L]], as.name("+")) || identical(e[[1L]], as.name("-")))) {
    op <- e[[1L]]
    if (length(e) == 2L) {
      s <- .lavm_strip_bars(e[[2L]])
      return(list(expr = if (is.null(s$expr)) NULL else as.call(list(op, s$expr)), bars = s$bars))
    }
    l <- .lavm_strip_bars(e[[2L]])
    r <- .lavm_strip_bars(e[[3L]])
    expr <- if (is.null(l$expr) && is.null(r$expr)) {
      NULL
    } else if (is.null(r$expr)) {
      l$expr
    } else if (is.null(l$expr)) {
      if (identical(op, as.name("+"))) r$expr else as.call(list(op, r$expr))
    } else {
      as.call(list(op, l$expr, r$expr))
    }
    return(list(expr = expr, bars = c(l$bars, r$bars)))
  }
  list(expr = e, bars = list())
}

# The fixed-effects formula and the grouping expressions of `y ~ x + (1 | g) + (1 | h)`.
.lavm_parse_formula <- function(formula, me) {
  if (!inherits(formula, "formula")) {
    stop(simpleError("'formula' must be a formula such as y ~ x + (1 | group)", call = me))
  }
  if (length(formula) != 3L) {
    stop(simpleError("the formula has no response: write it as y ~ x + (1 | group)", call = me))
  }
  s <- .lavm_strip_bars(formula[[3L]])
  groups <- lapply(s$bars, function(b) {
    if (identical(b[[1L]], as.name("||")) || !identical(b[[2L]], 1) && !identical(b[[2L]], 1L)) {
      stop(simpleError(sprintf("only random intercepts are supported: '(1 | group)', not '(%s)'",
                               paste(deparse(b), collapse = " ")), call = me))
    }
    b[[3L]]
  })
  labels <- vapply(groups, function(g) paste(deparse(g), collapse = " "), "")
  if (anyDuplicated(labels)) {
    stop(simpleError("each grouping factor may appear in one random intercept only", call = me))
  }
  fixed <- formula
  fixed[[3L]] <- if (is.null(s$expr)) 1 else s$expr
  list(fixed = fixed, groups = groups, labels = labels)
}

# ---- Model frame and design ---------------------------------------------------------------------

# Values of a grouping expression in the model frame: a variable, or an interaction a:b.
.lavm_group_values <- function(g, mf, env) {
  if (is.call(g) && identical(g[[1L]], as.name(":"))) {
    return(interaction(.lavm_group_values(g[[2L]], mf, env),
                       .lavm_group_values(g[[3L]], mf, env), drop = TRUE, sep = ":"))
  }
  eval(g, mf, env)
}

# The model frame as lm builds it (na.action from the options, rows with a missing value
# dropped by na.omit), the response as angles in [-pi, pi) and the grouping factors.
.lavm_frame <- function(parsed, data, me) {
  fixed <- parsed$fixed
  env <- environment(fixed)
  full <- fixed
  for (g in parsed$groups) {
    for (v in all.vars(g)) full[[3L]] <- call("+", full[[3L]], as.name(v))
  }
  vars <- all.vars(full)
  known <- vapply(vars, function(v) v %in% names(data) || exists(v, envir = env), NA)
  if (!all(known)) {
    stop(simpleError(sprintf("unknown variable%s in the formula: %s",
                             if (sum(!known) > 1L) "s" else "",
                             paste(sQuote(vars[!known], FALSE), collapse = ", ")), call = me))
  }
  mf <- tryCatch(
    stats::model.frame(full, data = data, na.action = getOption("na.action", "na.omit"),
                       drop.unused.levels = TRUE),
    error = function(e) {
      stop(simpleError(paste("cannot build the model frame:", conditionMessage(e)), call = me))
    })
  if (nrow(mf) == 0L) stop(simpleError("no observations left after removing missing values",
                                       call = me))
  y <- stats::model.response(mf)
  if (!(inherits(y, "circular") || is.numeric(y)) || is.matrix(y)) {
    stop(simpleError(
      "the response must be angles: a numeric vector in radians or a 'circular' object", call = me))
  }
  y <- tryCatch(.check_angle(y, "response"), error = function(e) {
    stop(simpleError(conditionMessage(e), call = me))
  })
  if (any(!is.finite(y))) {
    stop(simpleError("the response has infinite values", call = me))
  }
  groups <- lapply(seq_along(parsed$groups), function(k) {
    f <- tryCatch(droplevels(as.factor(.lavm_group_values(parsed$groups[[k]], mf, env))),
                  error = function(e) {
                    stop(simpleError(sprintf("cannot read grouping factor '%s': %s",
                                             parsed$labels[k], conditionMessage(e)), call = me))
                  })
    if (nlevels(f) < 2L) {
      stop(simpleError(sprintf("grouping factor '%s' has only one level", parsed$labels[k]),
                       call = me))
    }
    f
  })
  names(groups) <- parsed$labels
  list(mf = mf, y = .lavm_angles(y), groups = groups)
}

# Angles reduced to [-pi, pi) and kept 1e-9 away from the cut of the circle: the logit and probit
# links map the cut to probability 0 and 1, where the engine's log-likelihood is 0/0; its limit
# differs from the value 1e-9 inside by far less than anything the fit resolves.
.lavm_angles <- function(y) {
  y <- y - .two_pi * floor((y + .pi_d) / .two_pi)
  edge <- .pi_d - 1e-9
  pmin(pmax(y, -edge), edge)
}

# The sparse design A = [X Z_1 ... Z_G] of the latent vector x = (beta, u_1, ..., u_G), the
# pattern of the precision Q = A'WA + D and the map K with Q@x = K w (+ D on the diagonal).
.lavm_design <- function(frame, fixed) {
  mf <- frame$mf
  tt <- stats::terms(fixed, data = mf)
  X <- stats::model.matrix(tt, mf)
  n <- nrow(X)
  p <- ncol(X)
  sizes <- vapply(frame$groups, nlevels, 0L)
  blocks <- c(list(methods::as(methods::as(X, "CsparseMatrix"), "generalMatrix")),
              lapply(frame$groups, function(f) {
                Matrix::sparseMatrix(i = seq_len(n), j = as.integer(f), x = 1,
                                     dims = c(n, nlevels(f)))
              }))
  A <- methods::as(do.call(cbind, blocks), "generalMatrix")
  N <- ncol(A)
  # Every pair of nonzeros of one row of A adds w_i A_ia A_ib to Q[a, b]: pairs a <= b, taken
  # from the columns of t(A), whose row indices come sorted.
  At <- Matrix::t(A)
  cnt <- diff(At@p)
  obs <- rep.int(seq_len(n), cnt)
  within <- sequence(cnt) - 1L
  e1 <- seq_along(At@i)
  partners <- cnt[obs] - within
  e2 <- sequence(partners, from = e1)
  e1 <- rep.int(e1, partners)
  row <- At@i[e1]
  col <- At@i[e2]
  Q <- Matrix::sparseMatrix(i = c(row, seq_len(N) - 1L) + 1L, j = c(col, seq_len(N) - 1L) + 1L,
                            x = 1, dims = c(N, N), symmetric = TRUE)
  Q <- methods::as(Q, "CsparseMatrix")
  keys <- rep.int(seq_len(N) - 1L, diff(Q@p)) * as.double(N) + Q@i
  pos <- match(col * as.double(N) + row, keys)
  K <- Matrix::sparseMatrix(i = pos, j = obs[e1], x = At@x[e1] * At@x[e2],
                            dims = c(length(keys), n))
  diag_pos <- match((seq_len(N) - 1L) * as.double(N) + (seq_len(N) - 1L), keys)
  list(A = A, X = X, terms = tt, K = K, Q = Q, diag_pos = diag_pos, n = n, p = p, sizes = sizes,
       xlevels = stats::.getXlevels(tt, mf), contrasts = attr(X, "contrasts"))
}

# ---- The Laplace approximation at one psi -------------------------------------------------------

# Everything that depends on psi = (theta, log sigma_1, ..., log sigma_G) (theta left out while
# the settings hold it fixed), closed over the design: `laplace(psi, x)` runs Newton for the
# latent mode from x and returns log p(psi | y) up to the log marginal likelihood's constant.
.lavm_model <- function(design, y, settings, sd_prior, fixed_prec, ctrl) {
  record <- .lavm_record(settings)
  init <- .lavm_engine_eval(record, 1L)
  has_theta <- length(init) >= 2L && init[1L] > 0
  theta_start <- if (has_theta) init[2L] else settings$lavm.initial.theta
  A <- design$A
  K <- design$K
  Q <- design$Q
  diag_pos <- design$diag_pos
  p <- design$p
  sizes <- design$sizes
  G <- length(sizes)
  lambda <- -log(sd_prior[["alpha"]]) / sd_prior[["u"]]
  sigma_index <- if (G > 0L) seq_len(G) + has_theta else integer(0)
  L <- NULL  # the factor: its ordering and symbolic pattern are made once and reused
  # The products with A and K by the fit's own routine on their slots: Newton's loop makes
  # several per hyperparameter point, and Matrix's S4 dispatch around each costs more than the
  # product.
  csc_prod <- function(M, transpose) {
    mp <- M@p
    mi <- M@i
    mx <- M@x
    nr <- nrow(M)
    function(v) .Call("Ormat_C_lavm_csc_prod", mp, mi, mx, v, nr, transpose, PACKAGE = "Ormathic")
  }
  times_A <- csc_prod(A, FALSE)
  cross_A <- csc_prod(A, TRUE)
  times_K <- csc_prod(K, FALSE)
  # Q^-1 g from the factor's slots where it is the simplicial LL' that Cholesky() was asked for
  # (Matrix before 1.7 marks LL' in `type`, later versions in `is_ll`); updates keep the kind.
  slots_ll <- NA
  chol_solve <- function(fac, g) {
    if (is.na(slots_ll)) {
      slots_ll <<- inherits(fac, "dCHMsimpl") &&
        (if (methods::.hasSlot(fac, "is_ll")) isTRUE(fac@is_ll) else
          methods::.hasSlot(fac, "type") && identical(fac@type[2L], 1L))
    }
    if (slots_ll) {
      .Call("Ormat_C_lavm_chol_solve", fac@p, fac@i, fac@x, fac@nz, fac@perm, g,
            PACKAGE = "Ormathic")
    } else {
      as.vector(Matrix::solve(fac, g, system = "A"))
    }
  }

  engine <- function(theta, eta) .lavm_engine_eval(record, 3L, theta, y, eta, TRUE)

  prior_precision <- function(psi) {
    c(rep.int(fixed_prec, p), rep.int(exp(-2 * psi[sigma_index]), sizes))
  }

  # log p(psi): the engine's prior of theta (command 2) and, for each sigma_g, the PC prior
  # (exponential with P(sigma > u) = alpha) as a density of log sigma.
  log_prior <- function(psi) {
    lp <- if (has_theta) .lavm_engine_eval(record, 2L, psi[1L]) else 0
    ls <- psi[sigma_index]
    lp + sum(log(lambda) - lambda * exp(ls) + ls)
  }

  # The numeric refactorisation without update()'s S4 dispatch and checks where Matrix exports it.
  update_factor <- tryCatch(getExportedValue("Matrix", ".updateCHMfactor"),
                            error = function(e) function(L, Q, mult) Matrix::update(L, Q, mult))
  # Q = A'WA + D factorised; NULL where Q is not positive definite (negative weights).
  factorize <- function(w, d) {
    qx <- times_K(w)
    qx[diag_pos] <- qx[diag_pos] + d
    Q@x <- qx
    f <- tryCatch(
      if (is.null(L)) Matrix::Cholesky(Q, perm = TRUE, LDL = FALSE, super = FALSE)
      else update_factor(L, Q, 0),
      warning = function(w) NULL, error = function(e) NULL)
    if (!is.null(f)) L <<- f
    f
  }

  laplace <- function(psi, x) {
    theta <- if (has_theta) psi[1L] else theta_start
    d <- prior_precision(psi)
    eta <- times_A(x)
    ev <- engine(theta, eta)
    f <- sum(ev[, 1L]) - 0.5 * sum(d * x * x)
    converged <- FALSE
    iterations <- 0L
    fac <- NULL
    clamped <- TRUE
    for (it in seq_len(ctrl$maxit)) {
      iterations <- it
      if (!is.finite(f)) break
      # Safe Newton: the curvature of each observation clamped at zero, so that the matrix is
      # the prior precision plus a positive semi-definite part, and every step goes uphill.
      g <- cross_A(ev[, 2L]) - d * x
      w <- -ev[, 3L]
      clamped <- any(w < 0)
      fac <- factorize(pmax(w, 0), d)
      if (is.null(fac)) break
      step <- chol_solve(fac, g)
      dec <- sum(g * step)
      if (!is.finite(dec)) break
      if (dec <= ctrl$tol) {
        converged <- TRUE
        break
      }
      a_step <- times_A(step)
      t <- 1
      repeat {
        xn <- x + t * step
        evn <- engine(theta, eta + t * a_step)
        fn <- sum(evn[, 1L]) - 0.5 * sum(d * xn * xn)
        if (is.finite(fn) && fn >= f + 1e-4 * t * dec) break
        t <- t / 4
        if (t < 1e-10) break
      }
      if (t < 1e-10) {
        # No ascent left to find: at a mode up to rounding when the predicted gain is tiny.
        converged <- dec < 1e-6
        break
      }
      x <- xn
      eta <- eta + t * a_step
      ev <- evn
      f <- fn
    }
    # The Gaussian approximation at the mode takes the curvature the mode has, where that leaves
    # Q positive definite; otherwise the clamped one.
    if (!converged || clamped || is.null(fac)) {
      w <- -ev[, 3L]
      fac <- factorize(w, d)
      if (is.null(fac)) fac <- factorize(pmax(w, 0), d)
    }
    if (is.null(fac) || !is.finite(f)) {
      return(list(lp = -Inf, x = x, L = NULL, converged = FALSE, iterations = iterations))
    }
    diag_l <- fac@x[fac@p[-length(fac@p)] + 1L]
    lp <- f + 0.5 * sum(log(d)) - sum(log(diag_l)) + log_prior(psi)
    list(lp = lp, x = x, L = fac, converged = converged, iterations = iterations,
         loglik = sum(ev[, 1L]))
  }

  # The latent start: zero, but the intercept pointing to the sample's mean direction.
  x_start <- numeric(ncol(A))
  icpt <- match("(Intercept)", colnames(design$X))
  if (!is.na(icpt)) {
    mom <- .circ_moments(y, FALSE)
    eta0 <- .lavm_link(mom$mean, settings$lavm.link)
    if (is.finite(eta0)) x_start[icpt] <- eta0
  }
  # psi's start: theta from the engine's initial value (command 1) or from the sample's mean
  # resultant length, whichever the approximation prefers; each sigma at its prior median.
  psi_starts <- function() {
    ls <- rep(log(log(2) / lambda), G)
    if (!has_theta) return(list(ls))
    rbar <- min(max(.circ_moments(y, FALSE)$rbar, 0.05), 0.99)
    th_mom <- log(.a1inv(rbar))
    list(c(theta_start, ls), c(th_mom, ls))
  }
  # A better start from a latent mode: theta from the von Mises angles the links make of the
  # angles at that mode (their mean cosine is A1(kappa)), each sigma from the root mean square
  # of its group's intercepts.
  psi_refined <- function(psi, x) {
    out <- psi
    if (has_theta) {
      eta <- times_A(x)
      phi <- .lavm_vm_angle(y, eta, settings$lavm.link)
      out[1L] <- log(.a1inv(min(max(mean(cos(phi)), 0.01), 0.999)))
    }
    ends <- cumsum(c(p, sizes))
    for (g in seq_len(G)) {
      u <- x[(ends[g] + 1L):ends[g + 1L]]
      out[sigma_index[g]] <- log(max(sqrt(mean(u * u)), 1e-3))
    }
    out
  }
  hyper_names <- c(if (has_theta) "theta", if (G > 0L) paste0("log_sd_", names(sizes)))

  list(laplace = laplace, x_start = x_start, psi_starts = psi_starts, psi_refined = psi_refined,
       has_theta = has_theta,
       theta_fixed = if (has_theta) NA_real_ else theta_start, hyper_names = hyper_names,
       sigma_index = sigma_index, lambda = lambda, record = record)
}

# ---- The mode of p(psi | y) ----------------------------------------------------------------------

# Bounds that keep psi where the engine's clamp of theta (+-30) and the double range leave the
# approximation meaningful.
.lavm_psi_bounds <- function(model, d) {
  lo <- rep(-20, d)
  hi <- rep(10, d)
  if (model$has_theta) {
    lo[1L] <- -25
    hi[1L] <- 25
  }
  list(lo = lo, hi = hi)
}

# Central differences of f at psi (f0 = f(psi)): gradient and Hessian, 1 + 2d + d(d - 1) calls.
.lavm_fd <- function(f, psi, f0, h) {
  d <- length(psi)
  g <- numeric(d)
  H <- matrix(0, d, d)
  fp <- fm <- numeric(d)
  e <- function(j) replace(numeric(d), j, h[j])
  for (j in seq_len(d)) {
    fp[j] <- f(psi + e(j))
    fm[j] <- f(psi - e(j))
    g[j] <- (fp[j] - fm[j]) / (2 * h[j])
    H[j, j] <- (fp[j] - 2 * f0 + fm[j]) / (h[j] * h[j])
  }
  for (j in seq_len(d - 1L)) {
    for (k in (j + 1L):d) {
      fpp <- f(psi + e(j) + e(k))
      fmm <- f(psi - e(j) - e(k))
      H[j, k] <- H[k, j] <- (fpp + fmm - fp[j] - fm[j] - fp[k] - fm[k] + 2 * f0) /
        (2 * h[j] * h[k])
    }
  }
  list(g = g, H = H)
}

# Newton's method on log p(psi | y) with finite-difference derivatives: the negative Hessian's
# eigenvalues taken in absolute value (so that each step goes uphill), steps at most
# ctrl$max_step long in any coordinate, halved until the approximation increases. Returns the
# mode, the negative Hessian there and the evaluation at the mode.
.lavm_psi_mode <- function(model, ctrl) {
  x_last <- model$x_start
  evals <- 0L
  run <- function(psi) {
    evals <<- evals + 1L
    r <- model$laplace(psi, x_last)
    if (is.finite(r$lp)) x_last <<- r$x
    r
  }
  lp <- function(psi) run(psi)$lp
  starts <- model$psi_starts()
  d <- length(starts[[1L]])
  if (d == 0L) {
    r <- run(numeric(0))
    return(list(psi = numeric(0), neg_hessian = matrix(0, 0, 0), eval = r, converged = TRUE,
                evals = evals))
  }
  bounds <- .lavm_psi_bounds(model, d)
  tried <- lapply(starts, run)
  best <- which.max(vapply(tried, function(r) r$lp, 0))
  psi <- starts[[best]]
  cur <- tried[[best]]
  for (i in 1:3) {
    cand <- pmin(pmax(model$psi_refined(psi, cur$x), bounds$lo), bounds$hi)
    x_last <- cur$x
    r <- run(cand)
    if (!is.finite(r$lp) || r$lp <= cur$lp + 0.01) break
    psi <- cand
    cur <- r
  }
  x_last <- cur$x
  h <- rep(0.05, d)
  converged <- FALSE
  neg_h <- diag(d)
  for (it in seq_len(ctrl$psi_maxit)) {
    fd <- .lavm_fd(lp, psi, cur$lp, h)
    x_last <- cur$x
    neg_h <- -fd$H
    eig <- eigen(neg_h, symmetric = TRUE)
    lam <- pmax(abs(eig$values), 1e-8)
    step <- as.vector(eig$vectors %*% ((crossprod(eig$vectors, fd$g)) / lam))
    dec <- sum(fd$g * step)
    if (all(eig$values > 0) && is.finite(dec) && dec < ctrl$psi_tol) {
      converged <- TRUE
      break
    }
    big <- max(abs(step))
    if (big > ctrl$max_step) step <- step * (ctrl$max_step / big)
    t <- 1
    repeat {
      cand <- pmin(pmax(psi + t * step, bounds$lo), bounds$hi)
      r <- run(cand)
      if (is.finite(r$lp) && r$lp >= cur$lp) break
      t <- t / 2
      x_last <- cur$x
      if (t < 1e-4) break
    }
    if (t < 1e-4) {
      # No higher value along the step: the mode to within what the differences resolve.
      converged <- all(eig$values > 0)
      break
    }
    psi <- cand
    cur <- r
    # Differences over a good part of a posterior standard deviation: the Hessian then describes
    # the scale the integration uses, and the Newton tolerance's noise is negligible against it.
    if (all(eig$values > 0)) {
      h <- pmin(pmax(0.5 * sqrt(diag(solve(neg_h))), 1e-4), 0.2)
    }
  }
  if (!converged || any(abs(psi - bounds$lo) < 1e-8 | abs(psi - bounds$hi) < 1e-8)) {
    converged <- FALSE
  }
  list(psi = psi, neg_hessian = neg_h, eval = cur, converged = converged, evals = evals,
       x_last = x_last)
}

# ---- Integration over psi -----------------------------------------------------------------------

# Central composite design in d >= 3 standardised dimensions: the centre, the corners of the
# cube (a half fraction, x_d = x_1 ... x_{d-1}, from d = 5 on: resolution d, at least V) scaled
# by f0, and the 2d axial points at radius f0 sqrt(d), the corners' radius too. Weights integrate
# a standard Gaussian's 1 and z z' exactly: the non-centre points share 1/f0^2.
.lavm_ccd <- function(d, f0) {
  corners <- as.matrix(expand.grid(rep(list(c(-1, 1)), if (d >= 5L) d - 1L else d)))
  if (d >= 5L) corners <- cbind(corners, apply(corners, 1L, prod))
  dimnames(corners) <- NULL
  axial <- rbind(diag(d), -diag(d)) * sqrt(d)
  z <- rbind(numeric(d), f0 * corners, f0 * axial)
  k <- nrow(z) - 1L
  list(z = z, w = c(1 - 1 / f0^2, rep(1 / (k * f0^2), k)))
}

# The integration points: psi = mode + B z, B = V Lambda^(-1/2) from the negative Hessian's
# eigen-decomposition. A grid (d <= 2 by default) on the lattice of step `grid_step`: each half
# axis out to where the log density has fallen by `grid_drop` (and its first point beyond), and
# the points off the axes where the fall predicted from the axes stays within it; a CCD (d >= 3)
# has its fixed points. Each point keeps its Laplace evaluation; `logw` are the log integration
# weights of exp(lp) and `mlik` the log marginal likelihood.
.lavm_integrate <- function(model, mode, ctrl) {
  d <- length(mode$psi)
  if (d == 0L) {
    return(list(strategy = "none", z = matrix(0, 1L, 0L), psi = matrix(0, 1L, 0L),
                evals = list(mode$eval), lp = mode$eval$lp, logw = 0, mlik = mode$eval$lp, B = NULL,
                step = NA_real_, converged = mode$eval$converged))
  }
  eig <- eigen(mode$neg_hessian, symmetric = TRUE)
  lam <- eig$values
  if (any(!is.finite(lam)) || any(lam <= 0)) lam <- pmax(abs(lam), 1e-8)
  B <- eig$vectors %*% diag(1 / sqrt(lam), d)
  log_det_b <- -0.5 * sum(log(lam))
  strategy <- ctrl$strategy
  if (strategy == "auto") strategy <- if (d <= 2L) "grid" else "ccd"
  lp0 <- mode$eval$lp
  run <- function(z, x) model$laplace(as.vector(mode$psi + B %*% z), x)
  if (strategy == "grid") {
    step <- if (is.null(ctrl$grid_step)) c(0.5, 1, 1.5)[min(d, 3L)] else ctrl$grid_step
    drop <- if (is.null(ctrl$grid_drop)) c(8, 4.5, 4)[min(d, 3L)] else ctrl$grid_drop
    lattice <- list(numeric(d))
    evals <- list(mode$eval)
    index <- new.env(hash = TRUE)
    key <- function(k) paste(k, collapse = ",")
    assign(key(numeric(d)), 1L, envir = index)
    add <- function(k, parent) {
      r <- run(k * step, evals[[parent]]$x)
      lattice[[length(lattice) + 1L]] <<- k
      evals[[length(evals) + 1L]] <<- r
      assign(key(k), length(evals), envir = index)
      r
    }
    # Each half axis walked out until the log density has fallen by `drop`; the fall at its
    # last point inside gives the scale that predicts the fall off the axes.
    reach <- matrix(0L, d, 2L)
    scale <- matrix(1, d, 2L)
    for (k in seq_len(d)) {
      for (side in 1:2) {
        parent <- 1L
        j <- 1L
        while (j * step <= ctrl$grid_max) {
          kk <- replace(numeric(d), k, c(1, -1)[side] * j)
          r <- add(kk, parent)
          fall <- lp0 - r$lp
          if (is.finite(fall)) scale[k, side] <- j * step / sqrt(2 * max(fall, 1e-3))
          if (!is.finite(fall) || fall > drop) break
          reach[k, side] <- j
          parent <- length(evals)
          j <- j + 1L
        }
      }
    }
    # The points off the axes whose predicted fall stays within `drop`, nearest first, each
    # started from the latent mode of its neighbour one step nearer the mode.
    if (d > 1L) {
      box <- as.matrix(expand.grid(lapply(seq_len(d), function(k) -reach[k, 2L]:reach[k, 1L])))
      box <- box[rowSums(box != 0) >= 2L, , drop = FALSE]
      zb <- box * step
      sc <- ifelse(box > 0, scale[col(box)], scale[cbind(as.vector(col(box)), 2L)])
      sc <- matrix(sc, nrow(box))
      keep <- rowSums((zb / sc)^2) / 2 <= drop
      box <- box[keep, , drop = FALSE]
      box <- box[order(rowSums(abs(box))), , drop = FALSE]
      for (i in seq_len(nrow(box))) {
        k <- box[i, ]
        j <- which.max(abs(k))
        near <- replace(k, j, k[j] - sign(k[j]))
        parent <- get0(key(near), envir = index, inherits = FALSE, ifnotfound = 1L)
        add(k, parent)
      }
    }
    z <- do.call(rbind, lattice) * step
    lp <- vapply(evals, function(r) r$lp, 0)
    logw <- lp
    mlik <- .logsumexp(logw) + d * log(step) + log_det_b
  } else {
    design <- .lavm_ccd(d, ctrl$ccd_f0)
    z <- design$z
    evals <- c(list(mode$eval), lapply(seq_len(nrow(z))[-1L], function(i) {
      run(z[i, ], mode$eval$x)
    }))
    lp <- vapply(evals, function(r) r$lp, 0)
    # The weights integrate exp(lp) / phi(z) against the standard Gaussian phi.
    logw <- log(design$w) + lp + 0.5 * rowSums(z * z)
    mlik <- .logsumexp(logw) + 0.5 * d * log(2 * pi) + log_det_b
    step <- NA_real_
  }
  psi <- sweep(z %*% t(B), 2L, mode$psi, "+")
  list(strategy = strategy, z = z, psi = psi, evals = evals, lp = lp, logw = logw, mlik = mlik,
       B = B, step = step,
       converged = all(vapply(evals, function(r) isTRUE(r$converged), NA)[is.finite(lp)]))
}

.logsumexp <- function(v) {
  m <- max(v)
  if (!is.finite(m)) return(m)
  m + log(sum(exp(v - m)))
}

# ---- Arguments ------------------------------------------------------------------------------------

.lavm_control_defaults <- list(maxit = 50L, tol = 1e-8, psi_maxit = 50L, psi_tol = 1e-6,
                               max_step = 1, strategy = "auto", grid_step = NULL,
                               grid_drop = NULL, grid_max = 8, ccd_f0 = 1.1)

.lavm_check_control <- function(control, me) {
  if (!is.list(control) || (length(control) > 0L && is.null(names(control)))) {
    stop(simpleError("'control' must be a named list", call = me))
  }
  unknown <- setdiff(names(control), names(.lavm_control_defaults))
  if (length(unknown) > 0L) {
    stop(simpleError(sprintf("'control' has unknown entries: %s",
                             paste(sQuote(unknown, FALSE), collapse = ", ")), call = me))
  }
  ctrl <- .lavm_control_defaults
  ctrl[names(control)] <- control
  if (!ctrl$strategy %in% c("auto", "grid", "ccd")) {
    stop(simpleError("'control$strategy' must be \"auto\", \"grid\" or \"ccd\"", call = me))
  }
  positive <- c("maxit", "tol", "psi_maxit", "psi_tol", "max_step", "grid_step", "grid_drop",
                "grid_max", "ccd_f0")
  for (nm in positive) {
    v <- ctrl[[nm]]
    if (is.null(v) && nm %in% c("grid_step", "grid_drop")) next
    if (!is.numeric(v) || length(v) != 1L || !is.finite(v) || v <= 0) {
      stop(simpleError(sprintf("'control$%s' must be a single positive number", nm), call = me))
    }
  }
  ctrl
}

.lavm_check_settings <- function(settings, me) {
  keys <- names(.lavm_engine_defaults)
  ok <- is.list(settings) && identical(sort(names(settings)), sort(keys)) &&
    all(vapply(settings, function(v) is.double(v) && length(v) == 1L && is.finite(v), NA))
  if (!ok) {
    stop(simpleError("'settings' must be a list made by lavm_settings()", call = me))
  }
  settings[keys]
}

# ---- The fit ------------------------------------------------------------------------------------

#' Bayesian lavm regression with random intercepts
#'
#' Fits the lavm model, angles whose location moves with a linear predictor, with fixed effects
#' and any number of random intercepts, by an embedded latent-Gaussian-model engine: a Laplace
#' approximation for the latent Gaussian field, integration over the hyperparameters. Every
#' log-likelihood value, the log prior of \eqn{\theta = \log\kappa}{theta = log(kappa)} and its
#' initial value come from the package's engine routine `Ormat_cloglike_lavm` (see
#' [lavm_engine()]), called exactly as an outside engine calls it.
#'
#' @section Model:
#' For observation \eqn{i} with angle \eqn{y_i}, covariates \eqn{x_i} and groups \eqn{j_g(i)},
#' \deqn{\eta_i = x_i'\beta + \sum_g u_{g, j_g(i)},}{eta_i = x_i' beta + sum_g u_g[j_g(i)],}
#' and \eqn{y_i} given \eqn{\eta_i} and \eqn{\kappa} has the lavm log-likelihood of the engine
#' (command 3) under the link of `settings` (see [lavm_settings()]: tangent-half-angle, logit or
#' probit). The priors:
#' * \eqn{\theta = \log\kappa}{theta = log(kappa)}: the engine's prior (command 2), a PC prior of
#'   the concentration with `settings`' base model (`prior`), `u` and `alpha`; with
#'   `fixed.theta = TRUE` it is held at `initial.theta`.
#' * each fixed effect (the intercept included, unless the formula drops it):
#'   \eqn{N(0, 1/}`fixed_prec`\eqn{)}, independently;
#' * the random intercepts of grouping factor \eqn{g}: independent \eqn{N(0, \sigma_g^2)}{N(0,
#'   sigma_g^2)}, with the PC prior on \eqn{\sigma_g}{sigma_g}: exponential with
#'   \eqn{P(\sigma_g > u) = \alpha}{P(sigma_g > u) = alpha}, `u` and `alpha` from `sd_prior`.
#'
#' The formula is written as in lme4: `y ~ x1 + x2 + (1 | site) + (1 | year)`; only random
#' intercepts `(1 | g)` are supported, `g` a variable or an interaction `a:b`. The response is in
#' radians or a `"circular"` object; it is reduced to \eqn{[-\pi, \pi)}{[-pi, pi)}, the circle
#' being cut at \eqn{\pm\pi}{+-pi} as the links cut it, and angles within \eqn{10^{-9}} of the cut
#' are moved to \eqn{\pm(\pi - 10^{-9})}{+-(pi - 1e-9)} (there the logit and probit links meet
#' 0/0; the log-likelihood's limit is what that point gives). Rows with missing values are
#' dropped by the `na.action` option, as [stats::lm()] does by default (`na.omit`).
#'
#' @section Inference:
#' The hyperparameters are \eqn{\psi = (\theta, \log\sigma_1, \ldots)}{psi = (theta, log
#' sigma_1, ...)}. For each \eqn{\psi}{psi}:
#' * *Latent mode.* The latent vector \eqn{(\beta, u)}{(beta, u)} is brought to its conditional
#'   mode by Newton's method, with the sparse Cholesky factor of \eqn{Q = A'WA + D} (package
#'   Matrix; the ordering and symbolic factor are made once and updated). The lavm likelihood is
#'   not concave in \eqn{\eta}{eta} (its tails are Cauchy-like), so the step is kept safe: each
#'   observation's curvature \eqn{-\partial^2 \ell_i/\partial\eta_i^2}{-d2 l_i / d eta_i^2} is
#'   clamped at zero, which keeps \eqn{Q} positive definite thanks to the priors and makes every
#'   step an ascent direction, and the step is shortened until the log posterior increases
#'   enough (Armijo). Iteration stops when the Newton decrement is below `control$tol`.
#' * *Laplace approximation.* \eqn{\log p(\psi \mid y)}{log p(psi | y)} is approximated by
#'   \eqn{\log p(y \mid x^*, \theta) + \log p(x^* \mid \psi) + \log p(\psi) - \frac12\log|Q^*| +
#'   \frac N2\log 2\pi}{log p(y | x*, theta) + log p(x* | psi) + log p(psi) - log|Q*| / 2 +
#'   N log(2 pi) / 2}, with \eqn{Q^*}{Q*} the precision at the mode taken with the true
#'   curvatures where they leave it positive definite (the clamped ones otherwise).
#'
#' The mode of \eqn{\log p(\psi \mid y)}{log p(psi | y)} is found by Newton's method with
#' finite-difference derivatives, starting from the engine's initial value of \eqn{\theta}
#' (command 1, `initial.theta`) or from the sample's mean resultant length, whichever the
#' approximation prefers, and each \eqn{\sigma_g}{sigma_g} at its prior median; that start is
#' then refined from the latent mode (\eqn{\kappa}{kappa} from the mean cosine of the von Mises
#' angles the link makes of the data, each \eqn{\sigma_g}{sigma_g} from its intercepts). The
#' negative Hessian at the mode, \eqn{H = V\Lambda V'}{H = V Lambda V'}, defines standardised
#' coordinates \eqn{\psi = \psi^* + V\Lambda^{-1/2} z}{psi = psi* + V Lambda^(-1/2) z}. The
#' integration points are, by default, a grid in \eqn{z} for one or two hyperparameters (step
#' 0.5, resp. 1; each half axis walked out until the log density has fallen by 8, resp. 4.5,
#' and the points off the axes kept where the fall predicted from the axes stays within that)
#' and a central composite design for three or more (the centre, the cube's corners and the
#' axial points at radius \eqn{1.1\sqrt d}{1.1 sqrt(d)}, with the weights that integrate a
#' Gaussian's first two moments exactly). The derivatives in \eqn{\eta}{eta} that Newton's
#' method needs are closed forms of the three links, held equal to finite differences of the
#' engine's values by the package's tests.
#'
#' Posterior marginals:
#' * fixed and random effects: mixtures, over the integration points, of the Gaussian
#'   approximations at the latent modes (the *simplified Gaussian* strategy: the skewness of
#'   each latent marginal given \eqn{\psi}{psi} is not corrected; it shrinks as the data grow);
#' * \eqn{\kappa}{kappa} and each \eqn{\sigma_g}{sigma_g}: from the approximation of
#'   \eqn{\log p(\psi \mid y)}{log p(psi | y)} itself, with one hyperparameter a natural spline
#'   through the grid's log densities, with more a split Gaussian in each standardised
#'   direction (its two scales from the log density at the axis points) combined over the
#'   directions;
#' * the log marginal likelihood \eqn{\log p(y)}{log p(y)}: the integral of the Laplace
#'   approximation over the points (`logLik()`, for comparing models fitted to the same angles).
#'
#' Accuracy: on intercept-and-\eqn{\kappa}{kappa} and one-covariate models the posterior means,
#' standard deviations and quantiles agree with brute-force quadrature of the same posterior to
#' well within 1\% (the package's tests hold them so); the error of the Laplace approximation
#' falls as the number of observations per latent variable grows, so small groups under
#' strong concentration are the least accurate case.
#'
#' @param formula A formula `angle ~ covariates + (1 | group) + ...`.
#' @param data A data frame with the formula's variables (by default the formula's environment).
#' @param settings The engine's settings, from [lavm_settings()]: link, prior of
#'   \eqn{\kappa}{kappa}, initial value of \eqn{\theta}{theta} or its fixed value.
#' @param sd_prior `c(u = , alpha = )`: the PC prior of each random-intercept standard deviation,
#'   \eqn{P(\sigma > u) = \alpha}{P(sigma > u) = alpha}.
#' @param fixed_prec Prior precision of each fixed effect.
#' @param control A list of tuning values: `maxit` (50) and `tol` (1e-8), the latent Newton's
#'   iterations and its tolerance on the Newton decrement; `psi_maxit` (50), `psi_tol` (1e-6) and
#'   `max_step` (1), the same for the mode of the hyperparameters and the longest step there;
#'   `strategy` (`"auto"`, `"grid"` or `"ccd"`); `grid_step`, `grid_drop` (see above) and
#'   `grid_max` (8), the grid's step, the fall of the log density where it stops and its
#'   largest \eqn{|z|}; `ccd_f0` (1.1).
#' @param ... Unused.
#' @return An object of class `"lavm_fit"`; its `summary()` has `fixed`, a data frame of the fixed
#'   effects' posterior mean, sd, 2.5\%, 50\% and 97.5\% quantiles and mode (columns `mean`,
#'   `sd`, `0.025quant`, `0.5quant`, `0.975quant`, `mode`, rows named by coefficient), and
#'   `hyper`, the same for `kappa` and `sd_<group>` for each grouping factor.
#'
#'   `coef()` gives the fixed effects' posterior means, `ranef()` a list with a data frame per
#'   grouping factor (posterior mean, sd and quantiles of each level's intercept), `fitted()` the
#'   fitted directions (the inverse link of the posterior mean of each \eqn{\eta_i}{eta_i}) or
#'   linear predictors, `predict()` the same for new data with credible intervals, `logLik()` the
#'   log marginal likelihood and `plot()` the posterior marginals.
#' @seealso [lavm_settings()], [dlavm()], [circ_fit()].
#' @examples
#' set.seed(1)
#' d <- data.frame(x = rnorm(300), site = gl(15, 20))
#' u <- rnorm(15, sd = 0.3)
#' d$y <- rlavm(300, mu = 0.5 + 0.8 * d$x + u[d$site], kappa = 5)
#' fit <- lavm_fit(y ~ x + (1 | site), d)
#' summary(fit)
#' head(predict(fit, data.frame(x = c(-1, 0, 1), site = "3")))
#' plot(fit)
#' @importFrom Matrix Cholesky Diagonal sparseMatrix
#' @export
lavm_fit <- function(formula, data, settings = lavm_settings(), sd_prior = c(u = 1, alpha = 0.01),
                     fixed_prec = 0.001, control = list()) {
  me <- sys.call()
  cl <- match.call()
  sd_names <- names(sd_prior)
  sd_prior <- .check_numeric(sd_prior, "sd_prior")
  if (!is.null(sd_names)) names(sd_prior) <- sd_names
  if (is.null(names(sd_prior)) && length(sd_prior) == 2L) names(sd_prior) <- c("u", "alpha")
  if (length(sd_prior) != 2L || !setequal(names(sd_prior), c("u", "alpha")) ||
      anyNA(sd_prior) || !is.finite(sd_prior[["u"]]) || sd_prior[["u"]] <= 0 ||
      !(sd_prior[["alpha"]] > 0 && sd_prior[["alpha"]] < 1)) {
    stop(simpleError("'sd_prior' must be c(u = , alpha = ) with u > 0 and alpha in (0, 1)",
                     call = me))
  }
  fixed_prec <- .check_numeric(fixed_prec, "fixed_prec")
  if (length(fixed_prec) != 1L || !is.finite(fixed_prec) || fixed_prec <= 0) {
    stop(simpleError("'fixed_prec' must be a single positive finite number", call = me))
  }
  settings <- .lavm_check_settings(settings, me)
  ctrl <- .lavm_check_control(control, me)
  parsed <- .lavm_parse_formula(formula, me)
  if (missing(data)) data <- environment(formula)
  if (!is.data.frame(data) && !is.list(data) && !is.environment(data)) {
    stop(simpleError("'data' must be a data frame", call = me))
  }
  frame <- .lavm_frame(parsed, data, me)
  design <- .lavm_design(frame, parsed$fixed)
  model <- .lavm_model(design, frame$y, settings, sd_prior[c("u", "alpha")], fixed_prec, ctrl)
  mode <- .lavm_psi_mode(model, ctrl)
  if (!mode$converged) {
    warning(simpleWarning(paste(
      "the search for the mode of the hyperparameters' posterior did not converge;",
      "the results are not reliable"), call = me))
  }
  integ <- .lavm_integrate(model, mode, ctrl)
  if (!isTRUE(mode$eval$converged) || !integ$converged) {
    warning(simpleWarning(paste(
      "Newton's method for the latent mode did not converge at every hyperparameter point;",
      "the results are not reliable"), call = me))
  }
  .lavm_fit_object(cl, parsed, frame, design, model, mode, integ, settings,
                   sd_prior[c("u", "alpha")], fixed_prec, ctrl)
}

.lavm_fit_object <- function(cl, parsed, frame, design, model, mode, integ, settings, sd_prior,
                             fixed_prec, ctrl) {
  weights <- .lavm_mixture_weights(integ)
  lat <- .lavm_latent_points(integ, weights)
  p <- design$p
  fixed <- .lavm_mix_table(lat$M[seq_len(p), , drop = FALSE], lat$S[seq_len(p), , drop = FALSE],
                           weights$w)
  rownames(fixed) <- colnames(design$X)
  grids <- .lavm_hyper_grids(mode, integ, .lavm_psi_bounds(model, length(mode$psi)))
  labels <- names(design$sizes)
  rows <- list()
  if (model$has_theta) {
    rows$kappa <- .lavm_exp_table(grids[[1L]])
  } else {
    k <- exp(min(max(model$theta_fixed, -30), 30))
    rows$kappa <- data.frame(mean = k, sd = 0, `0.025quant` = k, `0.5quant` = k,
                             `0.975quant` = k, mode = k, check.names = FALSE)
  }
  for (g in seq_along(labels)) {
    rows[[paste0("sd_", labels[g])]] <- .lavm_exp_table(grids[[model$sigma_index[g]]])
  }
  hyper <- do.call(rbind, rows)
  rownames(hyper) <- names(rows)
  names(grids) <- c(if (model$has_theta) "kappa", if (length(labels)) paste0("sd_", labels))
  structure(list(
    call = cl, formula = parsed$fixed, groups = lapply(frame$groups, levels),
    group_exprs = stats::setNames(parsed$groups, parsed$labels),
    fixed = fixed, hyper = hyper, mlik = integ$mlik,
    n = design$n, p = p, sizes = design$sizes, y = frame$y,
    A = design$A, terms = design$terms, xlevels = design$xlevels, contrasts = design$contrasts,
    na.action = attr(frame$mf, "na.action"),
    settings = settings, sd_prior = sd_prior, fixed_prec = fixed_prec, control = ctrl,
    mode = list(psi = stats::setNames(mode$psi, model$hyper_names), neg_hessian = mode$neg_hessian,
                lp = mode$eval$lp, latent = mode$eval$x, loglik = mode$eval$loglik,
                evaluations = mode$evals),
    points = list(strategy = integ$strategy, psi = integ$psi, lp = integ$lp, logw = integ$logw,
                  weights = weights$w, index = weights$index, latent_mean = lat$M,
                  latent_sd = lat$S, factors = lat$L),
    hyper_grids = grids
  ), class = "lavm_fit")
}
