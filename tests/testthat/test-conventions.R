# The conventions every exported function follows, checked from one table: a row per function
# with valid arguments, the argument to poison with three valid values, and invalid values.
#
# kind    "dpq"     density, distribution or quantile function: dnorm's rules, attributes kept
#         "r"       generator: n read as rnorm reads it, parameters recycled to n, plain result
#         "math"    elementwise function: dnorm's recycling and NA rules, no attribute promised
#         "sample"  takes a sample of angles: argument checks and angle objects only
#         "setting" takes single settings: argument checks and refusals only
# bad     invalid values by argument
# invalid "nan"     an invalid value gives NaN with one warning, "NaNs produced", as dnorm's do
#         "error"   an invalid value is an error naming the argument (documented so)
# angles            arguments that take angles, so also objects of class "circular"
# na_error          arguments for which NA is a documented error rather than a missing value
# bare_na           whether the logical constant NA is read as a missing number

conv_row <- function(kind, args, poison = NULL, values = NULL, bad = list(), invalid = "nan",
                     angles = character(0), na_error = character(0), bare_na = TRUE) {
  list(kind = kind, args = args, poison = poison, values = values, bad = bad, invalid = invalid,
       angles = angles, na_error = na_error, bare_na = bare_na)
}

conv_table <- local({
  kappa <- c(0, 1.5, 40)
  tab <- list(
    dvm = conv_row("dpq", list(x = 0.4, mu = 0.2, kappa = 2), "kappa", kappa,
                   list(kappa = c(-1, Inf, -Inf), x = c(Inf, -Inf), mu = Inf),
                   angles = c("x", "mu")),
    pvm = conv_row("dpq", list(q = 0.4, mu = 0.2, kappa = 2), "kappa", kappa,
                   list(kappa = c(-1, Inf, -Inf), q = c(Inf, -Inf), mu = Inf),
                   angles = c("q", "mu")),
    qvm = conv_row("dpq", list(p = 0.3, mu = 0.2, kappa = 2), "kappa", kappa,
                   list(kappa = c(-1, Inf), p = c(-0.1, 1.5)), angles = "mu"),
    rvm = conv_row("r", list(n = 3, mu = 0.2, kappa = 2), "kappa", kappa,
                   list(kappa = c(-1, Inf)), angles = "mu"),
    # lavm's mu is a shift on the tangent scale, not an angle.
    dlavm = conv_row("dpq", list(x = 0.4, mu = 0.5, kappa = 2), "kappa", kappa,
                     list(kappa = c(-1, Inf), x = Inf), angles = "x"),
    plavm = conv_row("dpq", list(q = 0.4, mu = 0.5, kappa = 2), "kappa", kappa,
                     list(kappa = c(-1, Inf), q = Inf), angles = "q"),
    qlavm = conv_row("dpq", list(p = 0.3, mu = 0.5, kappa = 2), "kappa", kappa,
                     list(kappa = c(-1, Inf), p = c(-0.1, 1.5))),
    rlavm = conv_row("r", list(n = 3, mu = 0.5, kappa = 2), "kappa", kappa,
                     list(kappa = c(-1, Inf))),
    A1 = conv_row("math", list(kappa = 2), "kappa", kappa, list(kappa = c(-1, -Inf))),
    A1inv = conv_row("math", list(r = 0.5), "r", c(0, 0.3, 0.9), list(r = c(-0.1, 1.5, Inf))),
    # Orders must be finite and non-negative, and x of a numeric type: the compiled routine's
    # own checks, so NA as an order and the logical NA as x are errors.
    bessel_i = conv_row("math", list(x = 1.5, nu = 0.5), "nu", c(0, 1, 2.5),
                        list(nu = c(-1, Inf)), invalid = "error", na_error = "nu",
                        bare_na = FALSE),
    vm_grid = conv_row("setting", list(kappa = 2), "kappa", bad = list(kappa = c(-1, Inf)),
                       invalid = "error"),
    lavm_settings = conv_row("setting", list(u = 0.5, alpha = 0.5, initial.theta = 6), "u",
                             bad = list(u = c(0, 2), alpha = 2, initial.theta = c(NA, Inf)),
                             invalid = "error"),
    rayleigh_test = conv_row("sample", list(x = c(0.1, 0.5, 2, -0.3), mu = 0.2), "x",
                             angles = c("x", "mu")),
    kuiper_test = conv_row("sample", list(x = c(0.1, 0.5, 2, -0.3)), "x", angles = "x"),
    watson_test = conv_row("sample", list(x = c(0.1, 0.5, 2, -0.3), B = 9), "x", angles = "x"),
    circ_fit = conv_row("sample", list(x = c(0.1, 0.5, 2, -0.3, 0.4)), "x", angles = "x"),
    # The fit's numeric settings; its formula and data are checked in test-lavm-fit.R.
    lavm_fit = conv_row("setting", list(formula = y ~ 1, data = data.frame(y = c(0.1, 0.5, 2)),
                                        sd_prior = c(u = 1, alpha = 0.01), fixed_prec = 0.001),
                        "fixed_prec", bad = list(fixed_prec = c(0, -1, Inf), sd_prior = c(-1, NA)),
                        invalid = "error"),
    ranef = conv_row("setting", list())
  )
  # The cardioid and wrapped Cauchy laws: rho's valid range differs.
  for (law in list(list("cardioid", 0.3, c(0, 0.2, 0.45), c(-0.1, 0.6, Inf)),
                   list("wrappedcauchy", 0.7, c(0, 0.5, 0.9), c(-0.1, 1.5, Inf)))) {
    rho <- law[[2L]]
    tab[[paste0("d", law[[1L]])]] <- conv_row(
      "dpq", list(x = 0.4, mu = 0.2, rho = rho), "rho", law[[3L]],
      list(rho = law[[4L]], x = Inf, mu = -Inf), angles = c("x", "mu"))
    tab[[paste0("p", law[[1L]])]] <- conv_row(
      "dpq", list(q = 0.4, mu = 0.2, rho = rho), "rho", law[[3L]],
      list(rho = law[[4L]], q = Inf, mu = -Inf), angles = c("q", "mu"))
    tab[[paste0("q", law[[1L]])]] <- conv_row(
      "dpq", list(p = 0.3, mu = 0.2, rho = rho), "rho", law[[3L]],
      list(rho = law[[4L]], p = c(-0.1, 1.5), mu = Inf), angles = "mu")
    tab[[paste0("r", law[[1L]])]] <- conv_row(
      "r", list(n = 3, mu = 0.2, rho = rho), "rho", law[[3L]],
      list(rho = law[[4L]], mu = Inf), angles = "mu")
  }
  for (s in c("circ_mean", "circ_rbar", "circ_var", "circ_sd")) {
    tab[[s]] <- conv_row("sample", list(x = c(0.1, 0.5, 2)), "x", angles = "x")
  }
  # The rates of the PC priors: u and alpha outside (0, 1) are documented errors.
  for (base in c("vm0", "vminf")) {
    tab[[paste0("pc_lambda_", base)]] <- conv_row(
      "math", list(u = 0.5, alpha = 0.1), "u", c(0.2, 0.5, 0.9),
      list(u = c(0, 1, 2), alpha = c(0, 1)), invalid = "error")
  }
  # The PC priors: x is a concentration or a correlation, lambda the rate.
  x_ok <- c(vm0 = 0.7, vminf = 2.5, card0 = 0.2, card = 0.3, wc = 0.6)
  lambda <- c(0, -1, Inf, -Inf)
  for (fam in names(x_ok)) {
    tab[[paste0("dpc_", fam)]] <- conv_row("dpq", list(x = x_ok[[fam]], lambda = 1.5), "lambda",
                                           c(0.5, 1, 3), list(lambda = lambda))
    tab[[paste0("ppc_", fam)]] <- conv_row("dpq", list(q = x_ok[[fam]], lambda = 1.5), "lambda",
                                           c(0.5, 1, 3), list(lambda = lambda))
    tab[[paste0("qpc_", fam)]] <- conv_row("dpq", list(p = 0.6, lambda = 1.5), "lambda",
                                           c(0.5, 1, 3), list(lambda = lambda, p = c(-0.1, 1.5)))
    tab[[paste0("rpc_", fam)]] <- conv_row("r", list(n = 3, lambda = 1.5), "lambda",
                                           c(0.5, 1, 3), list(lambda = lambda))
  }
  tab
})

conv_exempt <- c(
  vm_grid_clear = "no arguments: it empties the table cache",
  lavm_engine = "no arguments: it describes the compiled engine"
)

conv_call <- function(fun, args) as.call(c(as.name(fun), args))
conv_eval <- function(fun, args) eval(conv_call(fun, args), asNamespace("Ormathic"))
conv_with <- function(args, name, value) {
  args[name] <- list(value)
  args
}
# What a call gives: its value (or its error), which elements are NaN (expect_identical() does
# not tell NA from NaN), and the messages and calls of its warnings. Each case below is then one
# comparison of all it promises, which keeps the table fast to run.
conv_run <- function(fun, args) {
  warnings <- character(0)
  calls <- list()
  value <- withCallingHandlers(
    tryCatch(conv_eval(fun, args), error = identity),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      calls <<- c(calls, list(conditionCall(w)))
      invokeRestart("muffleWarning")
    })
  list(value = value, nan = if (is.double(value)) is.nan(value), warnings = warnings,
       calls = calls)
}
# What conv_run() gives for a value returned without a warning, or with the given ones.
conv_result <- function(value, warnings = character(0)) {
  list(value = value, nan = is.nan(value), warnings = warnings)
}
conv_seen <- c("value", "nan", "warnings")
# The numeric arguments of a row (n of a generator is a count, checked as rnorm checks it).
conv_numeric <- function(fun, row) {
  setdiff(names(row$args)[vapply(row$args, is.numeric, NA)], if (row$kind == "r") "n")
}
# The TRUE/FALSE switches, read from the function's defaults.
conv_flags <- function(fun) {
  fm <- formals(get(fun, asNamespace("Ormathic")))
  names(fm)[vapply(fm, function(v) is.logical(v) && length(v) == 1L, NA)]
}

# The row's arguments with every TRUE/FALSE switch at its default and all flipped: NA and invalid
# values take the same way through the lower and upper tails, the log scale, and so on. pvm's
# wrap keeps its default: without wrapping, an infinite angle lies beyond the cut, where the
# probabilities are 0 and 1, so whether it is invalid there is a question of the law.
conv_settings <- function(fun, args) {
  flags <- setdiff(conv_flags(fun), "wrap")
  fm <- formals(get(fun, asNamespace("Ormathic")))
  flipped <- args
  for (nm in flags) flipped[[nm]] <- !fm[[nm]]
  # A probability is given by its log on the log scale.
  if (identical(names(args)[1L], "p") && isTRUE(flipped$log.p)) flipped$p <- log(args$p)
  if (length(flags) == 0L) list(args) else list(args, flipped)
}

# An error whose message names the argument and whose call is the user's call, unchanged.
expect_user_error <- function(fun, args, name, label) {
  cnd <- conv_run(fun, args)$value
  err <- inherits(cnd, "error")
  got <- list(error = err,
              names_it = err && grepl(sprintf("'%s'", name), conditionMessage(cnd), fixed = TRUE),
              call = if (err) conditionCall(cnd))
  expect_identical(got, list(error = TRUE, names_it = TRUE, call = conv_call(fun, args)),
                   label = paste(label, if (err) conditionMessage(cnd)))
}

test_that("every exported function has a row in the table or a reason to be exempt", {
  exports <- getNamespaceExports("Ormathic")
  expect_setequal(c(names(conv_table), names(conv_exempt)), exports)
  for (fun in names(conv_table)) {
    fm <- names(formals(get(fun, asNamespace("Ormathic"))))
    row <- conv_table[[fun]]
    expect_true(all(c(names(row$args), row$angles, row$na_error) %in% fm), label = fun)
    expect_true(is.null(row$poison) || row$poison %in% names(row$args), label = fun)
  }
  for (fun in names(conv_exempt)) {
    expect_length(formals(get(fun, asNamespace("Ormathic"))), 0L)
  }
})

test_that("a non-numeric argument or a bad switch is an error naming it and the user's call", {
  not_numeric <- list("1", factor(1), list(1), TRUE, 1i, NULL)
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    for (nm in conv_numeric(fun, row)) {
      # Every kind of non-number on the poisoned argument, a string on the others.
      bad <- if (identical(nm, row$poison)) not_numeric else not_numeric[1L]
      for (v in bad) {
        expect_user_error(fun, conv_with(row$args, nm, v), nm,
                          label = paste(fun, nm, deparse(v)))
      }
    }
    for (nm in conv_flags(fun)) {
      for (v in list(NA, c(TRUE, FALSE), 1, "TRUE")) {
        expect_user_error(fun, conv_with(row$args, nm, v), nm,
                          label = paste(fun, nm, deparse(v)))
      }
    }
    if (row$kind == "r") {
      for (v in list(-1, NA, Inf, "3", numeric(0))) {
        expect_user_error(fun, conv_with(row$args, "n", v), "n", label = paste(fun, deparse(v)))
      }
    }
  }
})

test_that("arguments recycle to the longest; a zero-length argument gives a zero-length result", {
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    if (!row$kind %in% c("dpq", "math")) next
    got <- expect_silent(conv_eval(fun, conv_with(row$args, row$poison, row$values)))
    one <- vapply(row$values, function(v) conv_eval(fun, conv_with(row$args, row$poison, v)), 0)
    # Each element is computed with its own parameters; a tolerance, because a vector parameter
    # may be served by another method than a scalar one.
    expect_equal(got, one, tolerance = 1e-13, label = fun)
    # Integers count as doubles.
    whole <- row$values[row$values == round(row$values)]
    if (length(whole) > 0L) {
      expect_identical(conv_eval(fun, conv_with(row$args, row$poison, as.integer(whole))),
                       conv_eval(fun, conv_with(row$args, row$poison, whole)), label = fun)
    }
    for (nm in conv_numeric(fun, row)) {
      expect_identical(conv_eval(fun, conv_with(row$args, nm, numeric(0))), numeric(0),
                       label = paste(fun, nm))
    }
  }
})

test_that("generators recycle their parameters to n and read n as rnorm reads it", {
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    if (row$kind != "r") next
    set.seed(17)
    got <- conv_eval(fun, conv_with(conv_with(row$args, "n", 6), row$poison, row$values))
    set.seed(17)
    want <- conv_eval(fun, conv_with(conv_with(row$args, "n", 6), row$poison,
                                     rep_len(row$values, 6)))
    expect_identical(got, want, label = fun)
    expect_length(conv_eval(fun, conv_with(row$args, "n", c(9, 9, 9, 9))), 4L)
    set.seed(17)
    got <- conv_eval(fun, conv_with(row$args, "n", 3.9))
    set.seed(17)
    expect_identical(got, conv_eval(fun, conv_with(row$args, "n", 3)), label = fun)
    expect_identical(conv_eval(fun, conv_with(row$args, "n", 0)), numeric(0), label = fun)
    for (nm in conv_numeric(fun, row)) {
      # As rnorm(3, numeric(0)): missing values and one warning.
      got <- conv_run(fun, conv_with(row$args, nm, numeric(0)))[conv_seen]
      expect_identical(got, conv_result(rep(NA_real_, 3), "NAs produced"), label = paste(fun, nm))
    }
  }
})

test_that("NA gives NA and NaN gives NaN, silently, in every numeric argument", {
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    if (!row$kind %in% c("dpq", "math", "r")) next
    base <- if (row$kind == "r") conv_with(row$args, "n", 2) else row$args
    len <- if (row$kind == "r") 2L else 1L
    for (args in conv_settings(fun, base)) {
      for (nm in setdiff(conv_numeric(fun, row), row$na_error)) {
        got <- list(conv_run(fun, conv_with(args, nm, c(NA, NaN)))[conv_seen])
        want <- list(conv_result(c(NA, NaN)))
        # The bare constant NA is logical in R, and still a missing number.
        if (row$bare_na) {
          got <- c(got, list(conv_run(fun, conv_with(args, nm, NA))[conv_seen]))
          want <- c(want, list(conv_result(rep(NA_real_, len))))
        }
        expect_identical(got, want, label = paste(fun, nm, deparse(args)))
      }
      for (nm in row$na_error) {
        expect_user_error(fun, conv_with(args, nm, NA_real_), nm, label = paste(fun, nm))
      }
    }
  }
})

test_that("an invalid value gives NaN with one warning and leaves the other elements alone", {
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    len <- if (row$kind == "r") 2L else 1L
    for (nm in names(row$bad)) {
      for (v in row$bad[[nm]]) {
        lab <- paste(fun, nm, v)
        if (row$invalid == "error") {
          expect_user_error(fun, conv_with(row$args, nm, v), nm, label = lab)
          next
        }
        base <- if (row$kind == "r") conv_with(row$args, "n", 2) else row$args
        # Probabilities out of range are those of the default scale; the log scale's own
        # invalid value is checked below.
        settings <- conv_settings(fun, base)
        if (nm == "p") settings <- settings[1L]
        for (args in settings) {
          bad_args <- conv_with(args, nm, c(args[[nm]], v))
          if (row$kind == "r") set.seed(5)
          r <- conv_run(fun, bad_args)
          # One warning, naming the user's call; the valid element as if alone.
          got <- list(nan = is.nan(r$value), warnings = r$warnings, calls = r$calls)
          want <- list(nan = c(FALSE, TRUE), warnings = "NaNs produced",
                       calls = list(conv_call(fun, bad_args)))
          if (row$kind != "r") {
            got$first <- r$value[1L]
            want$first <- conv_eval(fun, args)
          }
          # A missing value elsewhere wins over the invalid one, without a warning.
          others <- setdiff(conv_numeric(fun, row), nm)
          if (length(others) > 0L) {
            got$missing <- lapply(c(NA, NaN), function(m) {
              miss <- conv_with(conv_with(args, nm, v), others[1L], m)
              conv_run(fun, miss)[conv_seen]
            })
            want$missing <- lapply(c(NA, NaN), function(m) conv_result(rep(m, len)))
          }
          expect_identical(got, want, label = paste(lab, deparse(args)))
        }
      }
    }
    # A probability above 1 on the log scale, that is log(p) > 0.
    if (identical(names(row$args)[1L], "p") && "log.p" %in% conv_flags(fun)) {
      r <- conv_run(fun, conv_with(row$args, "log.p", TRUE))
      expect_identical(r[conv_seen], conv_result(NaN, "NaNs produced"), label = fun)
    }
  }
})

test_that("results keep the attributes of the argument that sets the length, as dnorm's do", {
  m <- matrix(1, 2, 2, dimnames = list(c("r", "s"), NULL))
  shapes <- list(
    list(first = c(a = 1, b = 1), param = 1),                         # a named first argument
    list(first = 1, param = c(u = 1, v = 1)),                         # the longer parameter
    list(first = c(1, 1), param = c(u = 1, v = 1)),                   # equal: the first's (none)
    list(first = m, param = c(k = 1)),                                # a matrix
    list(first = structure(c(1, 1), extra = "kept"), param = 1),      # any attribute
    list(first = numeric(0), param = c(u = 1))                        # empty
  )
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    if (row$kind != "dpq") next
    first <- names(row$args)[1L]
    for (args in conv_settings(fun, row$args)) {
      for (sh in shapes) {
        # The same shapes filled with valid values of this function's arguments.
        a <- sh$first * args[[first]]
        p <- sh$param * row$values[2L]
        got <- conv_eval(fun, conv_with(conv_with(args, first, a), row$poison, p))
        expect_identical(attributes(got), attributes(dnorm(sh$first, 0, sh$param)),
                         label = paste(fun, paste(deparse(sh), collapse = ""), deparse(args)))
      }
    }
  }
  # Random values carry none, as rnorm's do.
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    if (row$kind != "r") next
    expect_plain_double(conv_eval(fun, conv_with(conv_with(row$args, "n", 2), row$poison,
                                                 c(a = row$values[2L], b = row$values[3L]))))
  }
})

test_that("angle arguments accept objects of class circular, read as plain radians", {
  skip_if_not_installed("circular")
  # Degrees, clockwise from north: the conversion back to radians rounds, so values agree to
  # the rounding of an angle times the law's slope.
  as_circ <- function(a) {
    circular::circular((pi / 2 - a) * 180 / pi, units = "degrees", template = "geographics")
  }
  value <- function(r) {
    if (inherits(r, "htest")) c(r$statistic, r$p.value) else if (inherits(r, "circ_fit")) coef(r)
    else r
  }
  for (fun in names(conv_table)) {
    row <- conv_table[[fun]]
    for (nm in row$angles) {
      set.seed(2)
      want <- value(conv_eval(fun, row$args))
      set.seed(2)
      got <- tryCatch(value(conv_eval(fun, conv_with(row$args, nm, as_circ(row$args[[nm]])))),
                      error = conditionMessage)
      expect_equal(got, want, tolerance = 1e-12, label = paste(fun, nm))
      expect_false(inherits(got, "circular"), label = paste(fun, nm))
    }
  }
})
