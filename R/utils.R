# Argument checks and result bookkeeping shared by every user-level function.
#
# The compiled routines read their vectors as they are: no coercion, no recycling, no length test.
# Everything a user can get wrong is therefore caught here, and a routine is only ever called with
# plain double vectors that are at least as long as the part of the result it fills. A typical
# d/p/q function reads:
#
#   like  <- .attributes_of(list(x, mu, kappa))   # before the checks: names, dim, ... to keep
#   x     <- .check_numeric(x, "x"); mu <- .check_numeric(mu, "mu"); ...
#   log   <- .check_flag(log, "log")
#   args  <- list(x, mu, kappa)
#   n     <- .common_length(args)                  # longest length, 0 if any is empty
#   res   <- .vcall(n, args, function(a)
#              .Call("Ormat_C_...", a[[1L]], a[[2L]], a[[3L]], log, PACKAGE = "Ormathic"))
#   .finish(res, args, like)                       # NA/NaN restored, "NaNs produced" warned
#
# and an r function:
#
#   n <- .check_count(n)
#   if (n > 0L && any(lengths(list(mu, kappa)) == 0L)) return(.na_result(n))
#   res <- .vcall(n, list(mu, kappa), function(a) .Call(..., length(a[[1L]]), a[[1L]], ...))
#   .finish(res, list(mu, kappa))                  # no attributes: rnorm gives none
#
# A scalar parameter is never copied to the length of the result: .vcall hands the routine
# chunks of a few thousand elements, short parameters recycled to the chunk's length once, and
# .finish maps positions of the result back onto the short arguments. (Older callers that
# recycle everything with .recycle()/.recycle_to() first get the same results.)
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
  v <- .as_double(x)
  if (is.null(v)) {
    .stop(sprintf("'%s' must be a numeric vector", name))
  }
  v
}

# x as a plain double vector by the rules above, or NULL where they refuse it.
.as_double <- function(x) {
  if (is.numeric(x) && !is.object(x)) {
    return(as.double(x))
  }
  if (is.logical(x) && !is.object(x) && all(is.na(x)) && length(x) > 0L) {
    return(rep_len(NA_real_, length(x)))
  }
  NULL
}

# match.arg for an argument `name` of the calling user-level function, whose default is the
# vector of choices: that default gives the first choice, otherwise one exact or partial match.
# The error names the argument and the user's call (match.arg's own names match.arg).
.match_arg <- function(arg, name) {
  choices <- eval(formals(sys.function(sys.parent()))[[name]])
  if (identical(arg, choices)) {
    return(choices[[1L]])
  }
  i <- if (is.character(arg) && length(arg) == 1L && !is.na(arg)) pmatch(arg, choices) else NA
  if (is.na(i)) {
    .stop(sprintf("'%s' should be one of %s", name, paste(dQuote(choices, FALSE), collapse = ", ")))
  }
  choices[[i]]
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

# The length of the result of a d/p/q function: the longest argument's, or 0 when any
# argument is empty (as dnorm).
.common_length <- function(args) {
  lens <- lengths(args)
  if (length(lens) == 0L || any(lens == 0L)) 0L else max(lens)
}

# Recycles a list of double vectors to the longest length, as dnorm recycles its arguments; if
# any vector has length 0 every vector becomes length 0. Returns the list, names kept.
.recycle <- function(args) {
  .rep_to(args, .common_length(args))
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

# The attributes a d/p/q result takes over, read from the user's arguments before they are
# checked: those of the first argument whose length is the result's (dnorm's rule, so a named
# x gives named densities and a matrix x a matrix). Of a classed object only names, dim and
# dimnames are taken: a density of "circular" angles is not itself an angle. NULL when there is
# nothing to keep.
.attributes_of <- function(args) {
  lens <- vapply(args, length, 0L)
  n <- if (length(lens) == 0L || any(lens == 0L)) 0L else max(lens)
  for (a in args) {
    if (length(a) == n) {
      at <- attributes(a)
      if (is.object(a)) {
        at <- at[intersect(names(at), c("names", "dim", "dimnames"))]
      }
      return(if (length(at) == 0L) NULL else at)
    }
  }
  NULL
}

# Calls fun on the n elements described by args, a list of double vectors of length n or
# shorter (recycled), and returns fun's values as one double vector of length n.
#
# fun(a) receives a list like args whose vectors all have one length m (the chunk's) and must
# return m doubles. When every vector already has length n, or n is at most `chunk`, fun is
# called once (full-length vectors are passed as they are, without a copy). Otherwise the
# elements are taken `chunk` at a time in index order: full-length vectors are cut to the chunk,
# shorter ones are recycled to the chunk's length once and the same copy serves every chunk that
# starts on a multiple of their length (for a scalar, every chunk). So a scalar parameter costs
# 32 KB instead of a copy as long as the result, which on a long vector is fresh memory whose
# page faults cost more than the routine. 4096 doubles keep each piece below glibc's 128 KB
# threshold for mapping fresh pages, so the pieces reuse freed heap memory. The chunks are
# called in order, so a generator that draws one uniform per element gives the same stream as
# one call over all n.
.vcall <- function(n, args, fun, chunk = 4096L, scalars = FALSE, whole = FALSE) {
  n <- as.integer(n)
  lens <- lengths(args)
  # With `scalars`, a length-1 argument after the first is handed on as it is (the routine
  # recycles it itself), and full-length vectors are cut into chunks too: fun's working memory
  # stays bounded by the chunk however long the vectors are. With `whole` as well (fun does no
  # per-element work in R and its routine allocates only the result), nothing needs chunks
  # unless some argument must be recycled: one call then spares the pieces' copies and the
  # subassignments of their values.
  keep <- scalars & lens == 1L & seq_along(args) > 1L
  if (n <= chunk || (!scalars && all(lens == n)) || (whole && all(keep | lens == n))) {
    args[!keep] <- .rep_to(args[!keep], n)
    return(fun(args))
  }
  chunk <- as.integer(chunk)
  full <- which(lens == n)
  short <- which(lens != n & !keep)
  base <- args
  base[short] <- lapply(args[short], rep_len, chunk)
  starts <- seq.int(0L, n - 1L, by = chunk)
  # The chunks' values are joined once at the end: cheaper than assigning each chunk into a
  # preallocated result, which costs R's subassignment per element. With `scalars` (routines
  # that cost far more per element than that) they are assigned in place, so that the list of
  # chunks and the joined vector never coexist.
  out <- if (scalars) double(n) else vector("list", length(starts))
  for (j in seq_along(starts)) {
    s <- starts[[j]]
    m <- min(chunk, n - s)
    idx <- seq.int(s + 1L, s + m)
    a <- base
    for (k in full) {
      a[[k]] <- args[[k]][idx]
    }
    for (k in short) {
      if (s %% lens[[k]] != 0L) {
        a[[k]] <- args[[k]][(idx - 1L) %% lens[[k]] + 1L]
      } else if (m < chunk) {
        a[[k]] <- base[[k]][seq_len(m)]
      }
    }
    if (scalars) {
      out[idx] <- fun(a)
    } else {
      out[[j]] <- fun(a)
    }
  }
  if (scalars) out else unlist(out, use.names = FALSE)
}

# rnorm's answer to a zero-length parameter: n NAs and the warning "NAs produced".
.na_result <- function(n) {
  warning(simpleWarning("NAs produced", call = sys.call(-1L)))
  rep_len(NA_real_, n)
}

# The positions of the result (length n) that argument a (length n or shorter, recycled) covers
# with its elements at positions p.
.recycled_positions <- function(p, len, n) {
  if (len == n || length(p) == 0L) {
    return(p)
  }
  pos <- as.vector(outer(p, seq.int(0L, (n - 1L) %/% len) * len, `+`))
  pos[pos <= n]
}

# Restores missing values in a result from its inputs (each of the result's length or shorter,
# recycled): element i becomes NA when any input is NA at i, otherwise NaN when any input is NaN
# at i. The compiled priors answer NaN for NA inputs, and base R keeps the two apart. Other
# elements are left exactly as they are. Short inputs are not expanded: only the positions they
# reach with a missing element are touched.
.na_restore <- function(res, args) {
  n <- length(res)
  if (n == 0L || length(args) == 0L) {
    return(res)
  }
  args <- args[vapply(args, anyNA, NA)]
  for (a in args) {
    res[.recycled_positions(which(is.nan(a)), length(a), n)] <- NaN
  }
  for (a in args) {
    res[.recycled_positions(which(is.na(a) & !is.nan(a)), length(a), n)] <- NA_real_
  }
  res
}

# The NaN-with-warning rule: one warning "NaNs produced", attributed to the calling user-level
# function, when some element of the result is NaN although none of its inputs is NA or NaN
# there (an invalid parameter or argument value). Returns res unchanged. Only the NaN positions
# of the result are looked up in the (possibly short) inputs.
.nan_warn <- function(res, args, call = sys.call(-1L)) {
  n <- length(res)
  if (n == 0L || !anyNA(res)) {
    return(res)
  }
  pos <- which(is.nan(res))
  for (a in args) {
    if (length(pos) == 0L) {
      break
    }
    if (anyNA(a)) {
      pos <- pos[!is.na(a[(pos - 1L) %% length(a) + 1L])]
    }
  }
  if (length(pos) > 0L) {
    warning(simpleWarning("NaNs produced", call = call))
  }
  res
}

# Both of the above, in that order, for the result of a compiled routine (args as given to
# .vcall, or recycled to full length); then the attributes `like` (from .attributes_of) are
# set. Returns a double vector.
.finish <- function(res, args, like = NULL) {
  res <- as.double(res)
  # The common case, nothing missing in or out, needs neither pass.
  if (anyNA(res) || any(vapply(args, anyNA, NA))) {
    if (anyNA(res)) {
      # Judged before the restore, which writes NaN where inputs are NaN.
      .nan_warn(res, args, call = sys.call(-1L))
    }
    res <- .na_restore(res, args)
  }
  if (!is.null(like)) {
    attributes(res) <- like
  }
  res
}

# log(1 - exp(x)) for x <= 0 (NA and NaN pass), each branch where it keeps its digits: the
# log of the complement of a log probability, for the upper tails of every law.
.log1mexp <- function(x) {
  out <- log1p(-exp(x))
  near <- which(x > -.log_2)
  out[near] <- log(-expm1(x[near]))
  out
}

# Probabilities outside [0, 1] (or log probabilities above 0): the elements of a quantile
# function's result that get NaN with the warning, as in base R.
.bad_prob <- function(p, log.p) {
  if (log.p) !is.na(p) & p > 0 else !is.na(p) & (p < 0 | p > 1)
}
