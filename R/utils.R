# Argument checks and result bookkeeping shared by every user-facing function.
#
# The compiled routines read their vectors as they are: no coercion, no recycling, no length test.
# Everything a user can get wrong is therefore caught here, and a routine is only ever called with
# plain double vectors that all have the length of the result. The contract of a typical
# d/p/q function is:
#
#   x   <- .check_numeric(x, "x"); mu <- .check_numeric(mu, "mu"); ...
#   log <- .check_flag(log, "log")
#   a   <- .recycle(list(x, mu, kappa))          # all of one length, possibly 0
#   res <- .Call("Ormat_C_...", a[[1]], a[[2]], a[[3]], log, PACKAGE = "Ormathic")
#   .finish(res, a)                              # NA/NaN inputs restored, "NaNs produced" warned
#
# and of an r function:
#
#   n  <- .check_count(n)
#   a  <- .recycle_to(list(kappa), n)            # NULL when a parameter has length 0 and n > 0
#   ...
#   .finish(res, a)
#
# Errors and warnings name the user's call (sys.call of the caller's caller), so each helper is
# to be called directly from the user-level function, not through another helper.

# An error attributed to the user-level function that called the checking helper, so that the
# message reads "Error in dcardioid(...) : ..." rather than naming the helper.
.stop <- function(msg) {
  stop(simpleError(msg, call = sys.call(-2L)))
}

# Coerces a numeric argument to a plain double vector (names, dim and other attributes dropped).
# Integers are accepted; a logical vector is accepted only when every element is NA, so that the
# bare constant NA (which R types as logical) behaves as NA_real_. Anything else (character,
# complex, factor, list, TRUE/FALSE, NULL) is an error naming the argument.
.check_numeric <- function(x, name) {
  if (is.numeric(x) && !is.object(x)) {
    return(as.double(x))
  }
  if (is.logical(x) && !is.object(x) && all(is.na(x)) && length(x) > 0L) {
    return(rep_len(NA_real_, length(x)))
  }
  .stop(sprintf("'%s' must be a numeric vector", name))
}

# A single TRUE or FALSE (for log, log.p, expon.scaled-like switches); anything else, NA included,
# is an error naming the argument.
.check_flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    .stop(sprintf("'%s' must be TRUE or FALSE", name))
  }
  x[[1L]]
}

# The count of an r function, read as rnorm reads it: a vector of length > 1 stands for its
# length; otherwise a single finite number >= 0, truncated towards zero. Returns an integer.
.check_count <- function(n, name = "n") {
  if (length(n) > 1L) {
    return(length(n))
  }
  if (length(n) == 1L && (is.numeric(n) && !is.object(n)) && is.finite(n) && n >= 0 &&
      n < .Machine$integer.max) {
    return(as.integer(n))
  }
  .stop(sprintf("invalid '%s' argument: a single non-negative number (or a vector whose length is used)",
                name))
}

# Recycles a list of double vectors to the longest length, as dnorm recycles its arguments; if
# any vector has length 0 every vector becomes length 0. Returns the list, names kept.
.recycle <- function(args) {
  lens <- lengths(args)
  n <- if (any(lens == 0L)) 0L else max(lens)
  .rep_to(args, n)
}

# rep_len for each vector that is not already of length n (those are passed on without a copy).
.rep_to <- function(args, n) {
  lapply(args, function(a) if (length(a) == n) a else rep_len(a, n))
}

# Recycles parameter vectors to a count n fixed in advance (r functions). Returns NULL when n > 0
# and some parameter has length 0; the caller then answers with .na_result(n).
.recycle_to <- function(args, n) {
  if (n > 0L && any(lengths(args) == 0L)) {
    return(NULL)
  }
  .rep_to(args, n)
}

# rnorm's answer to a zero-length parameter: n NAs and the warning "NAs produced".
.na_result <- function(n) {
  warning(simpleWarning("NAs produced", call = sys.call(-1L)))
  rep_len(NA_real_, n)
}

# Restores missing values in a result from its recycled inputs: element i becomes NA when any
# input is NA at i, otherwise NaN when any input is NaN at i. The compiled priors answer NaN for
# NA inputs, and base R keeps the two apart. Other elements are left exactly as they are.
.na_restore <- function(res, args) {
  if (length(res) == 0L || length(args) == 0L) {
    return(res)
  }
  is_na <- Reduce(`|`, lapply(args, function(a) is.na(a) & !is.nan(a)))
  is_nan <- Reduce(`|`, lapply(args, is.nan))
  res[is_nan] <- NaN
  res[is_na] <- NA_real_
  res
}

# The NaN-with-warning rule: one warning "NaNs produced", attributed to the calling user-level
# function, when some element of the result is NaN although none of its inputs is NA or NaN
# (an invalid parameter or argument value). Returns res unchanged.
.nan_warn <- function(res, args, call = sys.call(-1L)) {
  if (length(res) == 0L) {
    return(res)
  }
  missing_in <- if (length(args) == 0L) FALSE else Reduce(`|`, lapply(args, is.na))
  if (any(is.nan(res) & !missing_in)) {
    warning(simpleWarning("NaNs produced", call = call))
  }
  res
}

# Both of the above, in that order, for the result of a compiled routine; returns a plain double
# vector.
.finish <- function(res, args) {
  # The common case, nothing missing in or out, needs neither pass.
  if (!anyNA(res) && !any(vapply(args, anyNA, NA))) {
    return(as.double(res))
  }
  res <- .na_restore(as.double(res), args)
  .nan_warn(res, args, call = sys.call(-1L))
}

