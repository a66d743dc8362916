# Angles as the package takes them: plain numbers in radians, or objects of class "circular"
# (package circular, not imported), read through their attribute "circularp".

# Like .check_numeric, and a drop-in for it: a numeric vector becomes a plain double vector, and
# an object of class "circular" is converted to plain radians measured counter-clockwise from
# the positive x axis (units radians, degrees or hours; its zero and rotation applied with the
# operations circular's own conversion uses). Anything else is an error naming the argument and
# the user's call (.stop is called from here directly, at the depth .check_numeric calls it).
.check_angle <- function(x, name) {
  if (inherits(x, "circular")) {
    cp <- attr(x, "circularp")
    v <- unclass(x)
    attributes(v) <- NULL
    units <- if (is.null(cp$units)) "radians" else cp$units
    if (!is.numeric(v) || !(units %in% c("radians", "degrees", "hours"))) {
      .stop(sprintf("'%s' must be a numeric vector", name))
    }
    v <- as.double(v)
    if (units == "degrees") {
      v <- v / 180 * pi
    } else if (units == "hours") {
      v <- v / 12 * pi
    }
    zero <- if (is.null(cp$zero)) 0 else as.double(cp$zero)
    clock <- identical(cp$rotation, "clock")
    if (zero != 0) {
      v <- if (clock) v - zero else v + zero
    }
    if (clock) {
      v <- -v
    }
    return(v)
  }
  if (is.numeric(x) && !is.object(x)) {
    return(as.double(x))
  }
  if (is.logical(x) && !is.object(x) && all(is.na(x)) && length(x) > 0L) {
    return(rep_len(NA_real_, length(x)))
  }
  .stop(sprintf("'%s' must be a numeric vector", name))
}

# theta - mu reduced to [-pi, pi) without rounding: the difference is formed exactly as a
# double-double (hi + lo), and multiples of 2 pi are removed with 2 pi split in three parts
# (Cody and Waite), the first two exact in products with k < 2^22. Beyond |theta - mu| of about
# 2.6e7 the reduction is by the double nearest 2 pi. Returns list(hi, lo), NaN where the
# difference is not finite.
.twopi_parts <- local({
  tp <- 2 * pi
  c1 <- round(tp * 2^27) / 2^27
  r <- tp - c1
  c2 <- round(r * 2^57) / 2^57
  # 2 pi = c1 + c2 + c3 to about 1e-33.
  c3 <- 2.4492935982947064e-16 + ((tp - c1) - c2)
  c(c1, c2, c3)
})
.pi_lo <- 1.2246467991473532e-16 # pi - the double nearest pi

.angle_diff <- function(theta, mu) {
  s <- theta - mu
  bb <- s - theta
  lo <- (theta - (s - bb)) + (-mu - bb)
  hi <- s
  lo[!is.finite(s)] <- NaN
  hi[!is.finite(s)] <- NaN
  k <- round(hi / (2 * pi))
  far <- !is.na(k) & abs(k) >= 2^22
  if (any(far)) {
    hi[far] <- hi[far] %% (2 * pi)
    lo[far] <- 0
    k[far] <- round(hi[far] / (2 * pi))
  }
  move <- !is.na(k) & k != 0
  if (any(move)) {
    tp <- .twopi_parts
    km <- k[move]
    h <- hi[move] - km * tp[1L]          # exact: Sterbenz, and km * tp[1] is exact
    l <- lo[move] - km * tp[2L]          # exact for |km| < 2^22 up to the rounding of lo
    l <- l - km * tp[3L]
    s2 <- h + l
    l <- l - (s2 - h)
    hi[move] <- s2
    lo[move] <- l
  }
  # The reduced value may sit just outside [-pi, pi) after rounding k: move it once more.
  above <- !is.na(hi) & (hi > pi | (hi == pi & lo >= .pi_lo))
  below <- !is.na(hi) & (hi < -pi | (hi == -pi & lo < -.pi_lo))
  if (any(above | below)) {
    sgn <- ifelse(above, -1, 1)[above | below]
    h <- hi[above | below] + sgn * .twopi_parts[1L]
    l <- lo[above | below] + sgn * .twopi_parts[2L] + sgn * .twopi_parts[3L]
    s2 <- h + l
    hi[above | below] <- s2
    lo[above | below] <- l - (s2 - h)
  }
  list(hi = hi, lo = lo)
}

# pi + d for d = hi + lo in [-pi, 0], the distance from the cut, to double precision.
.from_cut <- function(hi, lo) {
  (pi + hi) + (.pi_lo + lo)
}
