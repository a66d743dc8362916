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
      v <- v / 180 * .pi_d
    } else if (units == "hours") {
      v <- v / 12 * .pi_d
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
  v <- .as_double(x)
  if (is.null(v)) {
    .stop(sprintf("'%s' must be a numeric vector", name))
  }
  v
}

# theta - mu as every law's distribution function reads it, on the circle cut at -pi: the
# difference formed exactly as a double-double hi + lo (two-sum). Where hi lies in
# [-pi_d, pi_d) it is used as it is; otherwise whole turns are removed with 2 pi in three parts
# (Cody and Waite, exact products for |k| < 2^22; beyond that, about 2.6e7, the input's own
# spacing exceeds the error of reducing by the double 2 pi). No step adds pi, so nothing of a
# small difference is rounded away. The cut sits where pvm documents it: a difference whose
# double part reaches pi_d (the double pi, and whatever rounds to it), or that lies below the
# true -pi, becomes the lower end -pi_d (lo = 0), so F(mu - pi) and F(mu + pi) are both the
# law's probability at its lower end. Returns list(hi, lo), NaN where the difference is not
# finite (NA too: callers restore NA from their inputs).
.angle_diff <- function(theta, mu) {
  hi <- theta - mu
  bb <- hi - theta
  lo <- (theta - (hi - bb)) + (-mu - bb)
  bad <- !is.finite(hi)
  hi[bad] <- NaN
  lo[bad] <- NaN
  far <- which(!bad & (hi >= .pi_d | hi < -.pi_d))
  if (length(far)) {
    h <- hi[far]
    l <- lo[far]
    k <- round(h / .two_pi)
    huge <- abs(k) >= 2^22
    if (any(huge)) {
      # Past 2^53 turns R's remainder warns of lost accuracy: the angle itself has none left
      # (its spacing exceeds 2 pi), and what the user asked about is that angle's law.
      h[huge] <- suppressWarnings(h[huge] %% .two_pi)
      l[huge] <- 0
      k[huge] <- round(h[huge] / .two_pi)
    }
    tp <- .two_pi_parts
    h <- h - k * tp[1L]                  # exact: Sterbenz, and k * tp[1] is exact
    l <- (l - k * tp[2L]) - k * tp[3L]
    s <- h + l
    hi[far] <- s
    lo[far] <- l - (s - h)
  }
  cut <- which(!bad & (hi >= .pi_d | hi < -.pi_d | (hi == -.pi_d & lo < -.pi_lo)))
  hi[cut] <- -.pi_d
  lo[cut] <- 0
  list(hi = hi, lo = lo)
}

# pi + d for d = hi + lo in [-pi, 0], the distance from the cut, to double precision.
.from_cut <- function(hi, lo) {
  (.pi_d + hi) + (.pi_lo + lo)
}

# theta - mu as a double for the von Mises family's distribution function: with `wrap`, the
# reduction above (side NULL); without, the plain difference clamped to [-pi_d, pi_d], `side`
# telling which elements lay beyond (-1 below, 1 above, where the probabilities are 0 and 1).
.angle_centre <- function(theta, mu, wrap) {
  if (wrap) {
    return(list(d = .angle_diff(theta, mu)$hi, side = NULL))
  }
  # Without wrapping an infinite difference is beyond +-pi like any other: F is 0 or 1 there,
  # as the compiled routine's clamp to the ends of the table gives.
  d <- theta - mu
  side <- integer(length(d))
  lo <- which(d < -.pi_d)
  hi <- which(d > .pi_d)
  side[lo] <- -1L
  side[hi] <- 1L
  d[lo] <- -.pi_d
  d[hi] <- .pi_d
  list(d = d, side = side)
}

# Angles going back out in the frame they came in. A user-level function that returns angles
# (quantiles, draws, a mean direction, a fitted location) reads the frame of its angle
# arguments first, `tmpl <- .angle_template(x, mu)`, and hands its radians (counter-clockwise
# from east) to `.as_angle_out(value, tmpl)` at the end: plain numbers in give plain radians
# out, untouched; a "circular" object in gives a "circular" object out, with that object's
# units, template, zero, rotation and modulo, converted by the same operations, in the same
# order, as circular's conversion.circular applies to circular(value).

# The "circularp" attribute of the first argument of class "circular" (missing fields filled
# with circular's defaults), or NULL when every argument is a plain number.
.angle_template <- function(...) {
  for (a in list(...)) {
    if (inherits(a, "circular")) {
      cp <- attr(a, "circularp")
      def <- list(type = "angles", units = "radians", template = "none", modulo = "asis",
                  zero = 0, rotation = "counter")
      for (nm in names(def)) {
        if (is.null(cp[[nm]])) {
          cp[[nm]] <- def[[nm]]
        }
      }
      return(cp[c(names(def), setdiff(names(cp), names(def)))])
    }
  }
  NULL
}

# Radians counter-clockwise from east as numbers in the frame of `tmpl` (attributes of value,
# names and dim, kept; no class).
.angle_values <- function(value, tmpl) {
  if (is.null(tmpl)) {
    return(value)
  }
  x <- value
  units <- tmpl$units
  zero <- as.double(tmpl$zero)
  rotation <- tmpl$rotation
  # The three templates fix zero and rotation, whatever else the attribute says.
  if (tmpl$template %in% c("geographics", "clock24", "clock12")) {
    zero <- pi / 2
    rotation <- "clock"
  }
  if (units == "degrees") {
    x <- x / pi * 180
  } else if (units == "hours") {
    x <- x / pi * 12
  }
  if (zero != 0) {
    zd <- if (units == "degrees") zero * 180 / pi else if (units == "hours") zero * 12 / pi else zero
    x <- x + 0 - zd
  }
  if (rotation == "clock") {
    x <- -x
  }
  if (tmpl$modulo != "asis") {
    turn <- c(radians = 2 * pi, degrees = 360, hours = 24)[[units]]
    x <- x %% (if (tmpl$modulo == "2pi") turn else turn / 2)
  }
  x
}

# Radians counter-clockwise from east as angles of the kind `tmpl` describes: unchanged for
# NULL, otherwise a "circular" object (class c("circular", <class of the numbers>), as
# circular::circular() sets it).
.as_angle_out <- function(value, tmpl) {
  if (is.null(tmpl)) {
    return(value)
  }
  x <- .angle_values(value, tmpl)
  cl <- class(x)
  attr(x, "circularp") <- tmpl
  class(x) <- c("circular", cl)
  x
}

# A difference of angles (a standard error, a residual) in the units of `tmpl`: scaled, and
# negated for clockwise frames. The zero plays no part.
.angle_scale <- function(tmpl) {
  if (is.null(tmpl)) {
    return(1)
  }
  s <- c(radians = 1, degrees = 180 / pi, hours = 12 / pi)[[tmpl$units]]
  clock <- tmpl$template %in% c("geographics", "clock24", "clock12") || tmpl$rotation == "clock"
  if (clock) -s else s
}

# How printed angles are to be read, for a header line: NULL for plain radians.
.angle_frame_text <- function(tmpl) {
  if (is.null(tmpl)) {
    return(NULL)
  }
  if (tmpl$template == "geographics") {
    return(sprintf("%s clockwise from north (template \"geographics\")", tmpl$units))
  }
  if (tmpl$template %in% c("clock24", "clock12")) {
    return(sprintf("%s clockwise from the top (template \"%s\")", tmpl$units, tmpl$template))
  }
  rot <- if (tmpl$rotation == "clock") "clockwise" else "counter-clockwise"
  zero <- as.double(tmpl$zero)
  from <- if (zero == 0) "east" else sprintf("a zero at %.6g radians counter-clockwise from east", zero)
  sprintf("%s %s from %s", tmpl$units, rot, from)
}
