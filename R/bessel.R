#' Modified Bessel function of the first kind
#'
#' \eqn{I_\nu(x)}, the modified Bessel function of the first kind of order \eqn{\nu \ge 0}, or its
#' exponentially scaled form \eqn{e^{-|x|} I_\nu(x)}{exp(-|x|) I_nu(x)}, for any real `x` and any
#' finite non-negative order, including very large orders.
#'
#' \deqn{I_\nu(x) = \sum_{m \ge 0} \frac{(x/2)^{2m + \nu}}{m!\,\Gamma(m + \nu + 1)}.}{
#' I_nu(x) = sum_{m >= 0} (x/2)^(2m + nu) / (m! Gamma(m + nu + 1)).}
#' For negative `x` the order must be an integer, and \eqn{I_\nu(x) = (-1)^\nu I_\nu(|x|)}{I_nu(x)
#' = (-1)^nu I_nu(|x|)}; for a non-integer order a negative `x` gives NaN with a warning. The
#' scaled form takes the exponential factor on \eqn{|x|}. Values that overflow are `Inf` and values
#' that underflow are 0, without warning.
#'
#' `x` and `nu` are recycled to the longer length, as in [besselI()]; each distinct order is
#' evaluated in one pass over the elements that have it.
#'
#' @param x Numeric vector of arguments.
#' @param nu Numeric vector of orders, finite and non-negative.
#' @param expon.scaled `TRUE` or `FALSE`: if `TRUE`, \eqn{e^{-|x|} I_\nu(x)}{exp(-|x|) I_nu(x)} is
#'   returned.
#' @return A double vector without attributes, the length of the longer of `x` and `nu` (zero if
#'   either has length zero). NA in `x` gives NA and NaN gives NaN, silently. Arguments of the
#'   wrong type, and orders that are negative, infinite or NA, are errors. Warnings report NaNs
#'   from negative `x` with a non-integer order, non-convergence, and possibly reduced accuracy for
#'   very large orders; each is given at most once per call.
#' @references
#' Abramowitz, M. and Stegun, I. A. (1964). *Handbook of Mathematical Functions*. Chapter 9.
#'
#' Olver, F. W. J. et al. (eds.). *NIST Digital Library of Mathematical Functions*, Section 10.25,
#' <https://dlmf.nist.gov/10.25>.
#' @seealso [besselI()].
#' @examples
#' bessel_i(c(0.5, 1, 10), 0)
#' bessel_i(10, c(0, 1, 2.5))
#' bessel_i(-2, 3)                          # -I_3(2)
#' bessel_i(1e4, 50, expon.scaled = TRUE)
#' bessel_i(c(100, 1000, 1e4), 500, expon.scaled = TRUE)   # large orders
#' bessel_i(1e4, 2e4)                                       # underflows to 0
#' @export
bessel_i <- function(x, nu, expon.scaled = FALSE) {
  # Arguments are judged in the compiled routine's order, x, nu, expon.scaled: the routine
  # judges x on an empty call, the orders are checked here for one order or many, and the call
  # that follows judges expon.scaled.
  x0 <- if (is.numeric(x) && !is.object(x)) x[0L] else x
  .Call("C_bessel_i", x0, 0, FALSE, PACKAGE = "Ormathic")
  if (!is.numeric(nu) || is.object(nu) || !all(is.finite(nu) & nu >= 0)) {
    stop(simpleError("'nu' must be finite, nonnegative numeric values.", call = sys.call()))
  }
  if (length(nu) == 1L) {
    return(.Call("C_bessel_i", x, nu, expon.scaled, PACKAGE = "Ormathic"))
  }
  .Call("C_bessel_i", x0, 0, expon.scaled, PACKAGE = "Ormathic")
  n <- if (length(x) == 0L || length(nu) == 0L) 0L else max(length(x), length(nu))
  x <- rep_len(as.double(x), n)
  nu <- rep_len(as.double(nu), n)
  res <- numeric(n)
  # Each call warns at most once per kind; collect the kinds so the whole call still does.
  warned <- character(0)
  withCallingHandlers(
    for (v in unique(nu)) {
      at <- which(nu == v)
      res[at] <- .Call("C_bessel_i", x[at], v, expon.scaled, PACKAGE = "Ormathic")
    },
    warning = function(w) {
      warned <<- union(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    }
  )
  # In the order the compiled routine gives them.
  warned <- warned[order(match(warned, .bessel_warnings))]
  for (msg in warned) {
    warning(simpleWarning(msg, call = sys.call()))
  }
  res
}

# The warnings of C_bessel_i, in the order it raises them.
.bessel_warnings <- c(
  "NaNs produced: negative 'x' requires an integer 'nu'.",
  "Bessel I calculation did not converge for some inputs.",
  "Bessel I accuracy may be reduced for very large orders."
)
