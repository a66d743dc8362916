# Tabulated grids for the von Mises and lavm p/q/r routines, and a plain-R re-computation of what
# those routines do with them, written with the same operations in the same order so that the
# compiled results can be compared bit for bit. R's plogis/qlogis, tan, atan and floor are the
# same functions the routines call.

grid_pi <- 3.141592653589793
grid_two_pi <- 6.283185307179586

# The centred von Mises distribution function on m nodes spanning [-pi, pi], by its Fourier
# series, with the probabilities kept inside [1e-15, 1 - 1e-15] so every logit is finite.
vm_test_grid <- function(kappa, m = 201) {
  a <- seq(-grid_pi, grid_pi, length.out = m)
  j <- seq_len(60)
  ratio <- besselI(kappa, j, expon.scaled = TRUE) / besselI(kappa, 0, expon.scaled = TRUE)
  f <- (a + grid_pi) / grid_two_pi + colSums(ratio / j * sin(outer(j, a))) / grid_pi
  f <- cummax(pmin(pmax(f, 1e-15), 1 - 1e-15))
  list(angles = a, logits = qlogis(f))
}

grid_interp_r <- function(x, v, w) {
  vapply(x, function(x) {
    m <- length(v)
    if (is.na(x)) return(x)
    # A comparison with a NaN node is false, as in C.
    if (isTRUE(x <= v[1])) return(w[1])
    if (isTRUE(x >= v[m])) return(w[m])
    lo <- 0L
    hi <- m - 1L
    while (lo <= hi) {
      mid <- lo + (hi - lo) %/% 2L
      if (isTRUE(x == v[mid + 1L])) return(w[mid + 1L])
      if (isTRUE(x > v[mid + 1L])) lo <- mid + 1L else hi <- mid - 1L
    }
    if (hi < 0L) return(NaN)
    j <- hi + 1L
    k <- lo + 1L
    ((w[k] - w[j]) * (x - v[j])) / (v[k] - v[j]) + w[j]
  }, numeric(1))
}

wrap_r <- function(d) {
  e <- d + grid_pi
  (e - floor(e / grid_two_pi) * grid_two_pi) - grid_pi
}

clamp_r <- function(z, l) pmin(l[length(l)], pmax(l[1], z))

pvm_r <- function(theta, mu, wrap, log, g) {
  d <- theta - mu
  if (wrap == 0) d <- wrap_r(d)
  plogis(grid_interp_r(d, g$angles, g$logits), log.p = log)
}

# Interior probabilities only: the ends have their own rules.
qvm_r <- function(p, mu, g) grid_interp_r(clamp_r(qlogis(p), g$logits), g$logits, g$angles) + mu

plavm_r <- function(theta, mu, log, g) {
  a <- atan(tan(theta * 0.5) - mu)
  plogis(grid_interp_r(a + a, g$angles, g$logits), log.p = log)
}

qlavm_r <- function(p, mu, g) {
  p <- ifelse(p <= 0, 1e-15, ifelse(p >= 1, 0.999999999999999, p))
  phi <- grid_interp_r(clamp_r(qlogis(p), g$logits), g$logits, g$angles)
  a <- atan(tan(phi * 0.5) + mu)
  a + a
}

pvm_c <- function(theta, mu, wrap, log, g) {
  ormat_call("Ormat_C_pvm", theta, mu, wrap, log, g$angles, g$logits)
}
qvm_c <- function(p, mu, g) ormat_call("Ormat_C_qvm", p, mu, g$angles, g$logits)
rvm_c <- function(n, mu, g) ormat_call("Ormat_C_rvm", n, mu, g$angles, g$logits)
plavm_c <- function(theta, mu, log, g) {
  ormat_call("Ormat_C_plavm", theta, mu, log, g$angles, g$logits)
}
qlavm_c <- function(p, mu, g) ormat_call("Ormat_C_qlavm", p, mu, g$angles, g$logits)
rlavm_c <- function(n, mu, g) ormat_call("Ormat_C_rlavm", n, mu, g$angles, g$logits)
dlavm_c <- function(theta, mu, kappa, log = TRUE) {
  ormat_call("Ormat_C_dlavm", theta, mu, kappa, log)
}

# Draws of a random generation routine next to the uniforms runif() gives after the same seed,
# and the first uniform after each, which shows how far each advanced the stream.
draws_and_uniforms <- function(gen, n, seed = 42) {
  old <- if (exists(".Random.seed", globalenv())) get(".Random.seed", globalenv())
  on.exit(if (is.null(old)) rm(".Random.seed", envir = globalenv())
          else assign(".Random.seed", old, envir = globalenv()))
  set.seed(seed)
  r <- gen(n)
  after_gen <- runif(1)
  set.seed(seed)
  u <- runif(n)
  after_unif <- runif(1)
  list(r = r, u = u, after_gen = after_gen, after_unif = after_unif)
}

# The density reference of the cardioid, wrapped Cauchy and lavm laws (hex floats, exact).
read_circular_ref <- function(law) {
  ref <- utils::read.delim(test_path("ref", "circular_densities.tsv"), colClasses = "character")
  ref <- ref[ref$law == law, ]
  data.frame(theta = as.numeric(ref$theta), mu = as.numeric(ref$mu),
             param = as.numeric(ref$param), logdens = as.numeric(ref$logdens))
}
