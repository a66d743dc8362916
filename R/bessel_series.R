# The compiled code's scaled Bessel functions I0e and I1e, in R with the same coefficients and
# the same order of operations, so that R-side derivations (the PC prior rates) reproduce the
# compiled engine's numbers to the bit. Internal.

# Clenshaw's recurrence with the first coefficient halved, vectorised over t.
.cheb_eval <- function(coefs, t) {
  u <- t + t
  b0 <- numeric(length(t))
  b1 <- b0
  for (k in length(coefs):2) {
    b2 <- b1
    b1 <- b0
    b0 <- (b1 * u - b2) + coefs[k]
  }
  (t * b0 - b1) + coefs[1] / 2
}

.bessel_i0e <- function(x) {
  y <- abs(x)
  out <- 1 - y
  small <- !is.na(y) & y >= 2.980232e-8 & y <= 3
  mid <- !is.na(y) & y > 3 & y <= 8
  big <- is.na(y) | y > 8
  if (any(small)) {
    t <- (x[small] * x[small]) / 4.5 - 1
    out[small] <- (.cheb_eval(.cheb_bi0cs, t) + 2.75) * exp(-y[small])
  }
  if (any(mid)) {
    t <- ((48 / y[mid]) - 11) / 5
    out[mid] <- (.cheb_eval(.cheb_ai0cs, t) + 0.375) / sqrt(y[mid])
  }
  if (any(big)) {
    t <- 16 / y[big] - 1
    out[big] <- (.cheb_eval(.cheb_ai02cs, t) + 0.375) / sqrt(y[big])
  }
  out
}

.bessel_i1e <- function(x) {
  y <- abs(x)
  s <- ifelse(!is.na(x) & x < 0, -1, 1)
  out <- s * ((0.5 * y) * exp(-y))
  small <- !is.na(y) & y >= 4.214684327532e-8 & y <= 3
  mid <- !is.na(y) & y > 3 & y <= 8
  big <- is.na(y) | y > 8
  if (any(small)) {
    t <- (x[small] * x[small]) / 4.5 - 1
    out[small] <- s[small] * ((.cheb_eval(.cheb_bi1cs, t) + 0.875) * (exp(-y[small]) * y[small]))
  }
  if (any(mid)) {
    t <- ((48 / y[mid]) - 11) / 5
    out[mid] <- s[mid] * (.cheb_eval(.cheb_ai1cs, t) + 0.375) / sqrt(y[mid])
  }
  if (any(big)) {
    t <- 16 / y[big] - 1
    out[big] <- s[big] * (.cheb_eval(.cheb_ai12cs, t) + 0.375) / sqrt(y[big])
  }
  out
}
