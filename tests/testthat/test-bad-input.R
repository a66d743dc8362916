# Bad input of every kind, at every argument of every registered routine and every exported R
# function: each call ends in an R error or a well-formed double vector, and R lives on. A
# routine that read or wrote outside the vectors it was handed would crash the process here
# (or, under tools/check-asan.sh and tools/check-valgrind.sh, be reported).

# What each argument of a registered routine is: the first vector (its length is n), a parameter
# vector read at indices 0..n-1, a scalar switch, the count of draws, or a grid vector. The
# routines come from the registration table; their kinds follow from the d/p/q/r letter and the
# argument count (a p routine's switches are those left over after first, parameter and grid).
# The internal routines say theirs in a table: "rpar" is a parameter they recycle themselves
# (any length; the result has the longest argument's length, 0 if one is empty), "guide" a
# table's guide (an integer vector), "order" the order of a Bessel function.
internal_kinds <- list(
  Ormat_C_dvm_recycled = c("first", "rpar", "rpar", "switch"),
  Ormat_C_dlavm_recycled = c("first", "rpar", "rpar", "switch"),
  Ormat_C_dcardioid_recycled = c("first", "rpar", "rpar", "switch"),
  Ormat_C_dwrappedcauchy_recycled = c("first", "rpar", "rpar", "switch"),
  Ormat_C_grid_guide = "first",
  Ormat_C_rvm_table = c("count", "rpar", "angles", "logits", "guide"),
  Ormat_C_rlavm_table = c("count", "rpar", "angles", "logits", "guide"),
  Ormat_C_rvm_rejection = c("count", "rpar", "rpar"),
  Ormat_C_rlavm_rejection = c("count", "rpar", "rpar"),
  Ormat_C_pcardioid = c("first", "rpar", "rpar", "switch", "switch"),
  Ormat_C_qcardioid = c("first", "rpar", "rpar", "switch", "switch"),
  Ormat_C_rcardioid = c("count", "rpar", "rpar"),
  Ormat_C_pwrappedcauchy = c("first", "rpar", "rpar", "switch", "switch"),
  Ormat_C_qwrappedcauchy = c("first", "rpar", "rpar", "switch", "switch"),
  Ormat_C_rwrappedcauchy = c("count", "rpar", "rpar"),
  Ormat_C_a1 = "first",
  Ormat_C_a1_deriv = "first",
  Ormat_C_a1inv = "first",
  Ormat_C_bessel_ie = c("first", "order"),
  # The wrapped normal law and the kernel density's passes over a sample ("sample": a sample
  # of any length, answered with a summary of it; "scalar"; "cells": a count).
  Ormat_C_pwrappednormal = c("first", "par", "par", "switch"),
  Ormat_C_qwrappednormal = c("first", "par"),
  Ormat_C_rwrappednormal = c("count", "rpar", "rpar"),
  Ormat_C_kde_moments = c("sample", "cells", "cells"),
  Ormat_C_kde_loo = c("sample", "scalar", "scalar"),
  # The exact von Mises functions take a table ("table"; "kappa1": one concentration) and
  # parameters of length 1 or at least the first argument's ("rpar1").
  Ormat_C_vm_table = c("kappa1", "switch"),
  Ormat_C_pvm_exact = c("first", "rpar1", "rpar1", "table", "switch", "switch", "switch", "switch"),
  Ormat_C_qvm_exact = c("first", "rpar1", "rpar1", "table", "switch", "switch", "switch"),
  # The exact Rayleigh laws: the statistic, then n and eps per element, then the form.
  Ormat_C_rayleigh_law = c("first", "par", "par", "switch")
)
# The one routine whose value is no double vector: a table's guide (integer, empty for a table
# whose logits do not ascend).
integer_valued <- "Ormat_C_grid_guide"
# (The lavm fit's own routine takes other kinds of arguments: test-lavm-fit.R tries it.)
registered_calls <- Filter(function(r) !r$name %in% fit_routines,
                           getDLLRegisteredRoutines("Ormathic")$.Call)
routine_nargs <- vapply(registered_calls, function(r) as.integer(r$numParameters), 0L)
names(routine_nargs) <- vapply(registered_calls, function(r) r$name, "")
argument_kinds <- function(routine, nargs) {
  if (routine == "C_bessel_i") return(c("bessel_x", "bessel_nu", "bessel_scaled"))
  if (!is.null(internal_kinds[[routine]])) return(internal_kinds[[routine]])
  letter <- substr(sub("^Ormat_C_", "", routine), 1, 1)
  lead <- if (letter == "r") "count" else "first"
  if (grepl("^Ormat_C_[dpqr]pc_", routine)) return(c(lead, "par", if (letter != "r") "switch"))
  grid <- c("angles", "logits")
  switch(letter,
    d = c(lead, "par", "par", "switch"),
    p = c(lead, "par", rep("switch", nargs - 4), grid),
    q = , r = c(lead, "par", grid)
  )
}
routine_args <- Map(argument_kinds, names(routine_nargs), routine_nargs)

n_ok <- 3L
angles_ok <- seq(-pi, pi, length.out = 9)
logits_ok <- seq(-12, 12, length.out = 9)
valid_value <- function(kind, routine) {
  switch(kind,
    first = if (grepl("^Ormat_C_q", routine)) c(0.1, 0.5, 0.9) else c(-1, 0, 1),
    par = c(0.3, 0.3, 0.3),
    rpar = , rpar1 = 0.3,
    guide = .Call("Ormat_C_grid_guide", logits_ok, PACKAGE = "Ormathic"),
    order = 1L,
    kappa1 = 2,
    table = vm_grid(2),
    switch = FALSE,
    count = n_ok,
    angles = angles_ok,
    logits = logits_ok,
    sample = c(-1, 0, 1),
    cells = 8L,
    scalar = 2,
    bessel_x = c(0.5, 1, 2),
    bessel_nu = 1,
    bessel_scaled = FALSE
  )
}

not_double <- list(
  character = c("a", "b", "c"), integer = 1:3, logical = c(TRUE, FALSE, TRUE),
  complex = complex(3), raw = as.raw(1:3), list = list(1, 2, 3), null = NULL,
  closure = function() 1, environment = globalenv(), factor = factor(c("a", "b", "c"))
)
odd_double <- list(
  empty = double(), one = 0.5, na = rep(NA_real_, 3), nan = rep(NaN, 3),
  inf = c(-Inf, Inf, Inf), huge = rep(.Machine$double.xmax, 3), tiny = rep(5e-324, 3),
  matrix = matrix(0.5, 3, 3), named = c(a = 0.5, b = 0.5, c = 0.5)
)
bad_counts <- list(
  negative = -1L, negative_double = -1, na = NA_integer_, na_real = NA_real_, nan = NaN,
  huge_double = 1e10, fraction = 2.7, vector = c(2L, 5L), empty = integer(),
  string = "3", list = list(3L), null = NULL
)
# Tables with parts missing, of the wrong type, too short, or with a guide out of range.
bad_tables <- local({
  g <- vm_grid(2)
  short_cdf <- g
  short_cdf$node$cdf <- g$node$cdf[1:3]
  wild_guide <- g
  wild_guide$node$guide[5] <- 1e9
  nan_guide <- g
  nan_guide$node$guide[2] <- NaN
  int_angle <- g
  int_angle$angle <- seq_along(g$angle)
  list(no_node = g[1:2], node_null = list(g$angle, g$logit, NULL), short_cdf = short_cdf,
       wild_guide = wild_guide, nan_guide = nan_guide, int_angle = int_angle,
       short_logit = list(g$angle, g$logit[1:5], g$node), node_chr = list(g$angle, g$logit, "x"))
})
bad_switches <- list(
  na = NA, na_integer = NA_integer_, two = c(TRUE, FALSE), empty = logical(), string = "yes",
  null = NULL, list = list(TRUE), number = 2.5, closure = function() 1
)

# The outcome of one call: "error" (R's condition), or a plain double vector of the right length.
call_outcome <- function(routine, args) {
  res <- tryCatch(suppressWarnings(do.call(.Call, c(list(routine), args, PACKAGE = "Ormathic"))),
                  error = function(e) e)
  if (inherits(res, "error")) return(list(kind = "error", message = conditionMessage(res)))
  list(kind = "value", value = res)
}

expected_length <- function(routine, args) {
  kinds <- routine_args[[routine]]
  if (kinds[1] == "count" || routine %in% integer_valued) return(NA_integer_)  # depends on the count's own coercion
  if (kinds[1] == "sample") return(NA_integer_)  # a summary of the sample
  recycled <- kinds %in% c("first", "rpar")
  if (any(kinds == "rpar")) {
    lens <- lengths(args[recycled])
    return(if (any(lens == 0L)) 0L else max(lens))
  }
  length(args[[1]])
}

test_that("every registered routine has a kind for each of its arguments", {
  expect_identical(lengths(routine_args), routine_nargs)
})

# Checks one call against what its argument kind allows; returns the complaints, if any.
judge_call <- function(routine, kind, bad, args, what) {
  out <- call_outcome(routine, args)
  problems <- character()
  if (out$kind == "value" && routine == "Ormat_C_vm_table") {
    # a table: ascending angles and their logits, both doubles of one length
    v <- out$value
    if (!is.list(v) || !is.double(v$angle) || length(v$logit) != length(v$angle) ||
        is.unsorted(v$angle, strictly = TRUE)) {
      problems <- c(problems, paste(what, ": not a table"))
    }
  } else if (out$kind == "value") {
    len <- expected_length(routine, args)
    if (!(is.double(out$value) || routine %in% integer_valued) || !is.null(attributes(out$value)) ||
        (!is.na(len) && length(out$value) != len)) {
      problems <- c(problems, paste(what, ": not a plain double vector of the first argument's length"))
    }
  }
  # The guard refuses what is not a double vector, and a too short parameter or grid.
  guarded <- kind %in% c("first", "par", "rpar", "rpar1", "kappa1", "angles", "logits", "sample", "scalar")
  short <- (kind == "par" && length(bad) < n_ok) || (kind %in% c("scalar", "kappa1") && length(bad) < 1) ||
    (kind == "angles" && length(bad) < 1) ||
    (kind == "logits" && length(bad) < length(angles_ok))
  if (guarded && !is.double(bad) &&
      !(out$kind == "error" && grepl("must be a double vector", out$message, fixed = TRUE))) {
    problems <- c(problems, paste(what, ": not refused by the guard"))
  }
  if (is.double(bad) && short &&
      !(out$kind == "error" && grepl("must be a double vector of length >= ", out$message, fixed = TRUE))) {
    problems <- c(problems, paste(what, ": too short, not refused by the guard"))
  }
  # A recycled parameter holds one value or at least n.
  if (kind == "rpar1" && is.double(bad) && length(bad) != 1L && length(bad) < n_ok &&
      !(out$kind == "error" && grepl("of length 1 or >= n", out$message, fixed = TRUE))) {
    problems <- c(problems, paste(what, ": neither 1 nor n long, not refused by the guard"))
  }
  problems
}

test_that("registered routines answer bad input with an R error or a well-formed double vector", {
  for (routine in names(routine_args)) {
    kinds <- routine_args[[routine]]
    valid <- lapply(kinds, valid_value, routine = routine)
    ok <- call_outcome(routine, valid)
    expect_identical(ok$kind, "value", label = paste(routine, "with valid arguments"))
    problems <- character()
    for (i in seq_along(kinds)) {
      bad <- switch(kinds[i],
        first = , par = , rpar = , rpar1 = , kappa1 = , angles = , logits = , guide = , sample = ,
        scalar = c(not_double, odd_double),
        table = c(not_double, odd_double, bad_tables),
        order = bad_switches,
        count = , cells = bad_counts,
        switch = bad_switches,
        bessel_x = , bessel_nu = , bessel_scaled = c(not_double, odd_double, bad_switches)
      )
      for (label in names(bad)) {
        args <- valid
        args[i] <- list(bad[[label]])
        what <- sprintf("%s, argument %d (%s) given %s", routine, i, kinds[i], label)
        problems <- c(problems, judge_call(routine, kinds[i], bad[[label]], args, what))
      }
    }
    # One expectation per routine; a failure lists every case that went wrong.
    expect_identical(problems, character(), label = routine)
  }
  # Still alive, and still right.
  expect_equal(ormat_call("Ormat_C_dvm", 0, 0, 0, FALSE), 1 / (2 * pi))
})

test_that("a count beyond the parameter vector is refused before anything is allocated", {
  # 2^31 - 1 draws would need 16 GiB: an error that comes from the guard, and comes at once,
  # shows that the length is checked first.
  counts <- list(one_more = n_ok + 1L, large = 1e6L, max = .Machine$integer.max)
  for (routine in names(routine_args)) {
    kinds <- routine_args[[routine]]
    # Routines that recycle their parameters draw any count from a vector of one.
    if (kinds[1] != "count" || kinds[2] == "rpar") next
    for (label in names(counts)) {
      args <- lapply(kinds, valid_value, routine = routine)
      args[[1]] <- counts[[label]]
      elapsed <- system.time(out <- call_outcome(routine, args), gcFirst = FALSE)[["elapsed"]]
      what <- sprintf("%s with count %s", routine, label)
      expect_identical(out$kind, "error", label = what)
      expect_match(out$message, "must be a double vector of length >= n", fixed = TRUE, label = what)
      expect_lt(elapsed, 5, label = what)
    }
  }
})

test_that("grids too short for their angles, or empty, are refused", {
  cases <- list(
    list(angles = double(), logits = double()),
    list(angles = angles_ok, logits = logits_ok[-1]),
    list(angles = angles_ok, logits = double())
  )
  for (routine in c("Ormat_C_pvm", "Ormat_C_qvm", "Ormat_C_rvm", "Ormat_C_plavm",
                    "Ormat_C_qlavm", "Ormat_C_rlavm")) {
    kinds <- routine_args[[routine]]
    for (case in cases) {
      args <- lapply(kinds, valid_value, routine = routine)
      args[[which(kinds == "angles")]] <- case$angles
      args[[which(kinds == "logits")]] <- case$logits
      out <- call_outcome(routine, args)
      expect_identical(out$kind, "error", label = routine)
      expect_match(out$message, "must be a double vector of length >= ", label = routine)
    }
  }
})

# Stand-ins for a wrong type at each formal argument of an exported function, the others set to
# a harmless 1 (or left at their defaults when they have one).
wrong_types <- list(
  character = "a", list = list(1), null = NULL, closure = function() 1,
  environment = globalenv(), complex = 1i, na = NA, negative = -1
)

test_that("every exported R function survives a wrong type at every argument", {
  exports <- sort(getNamespaceExports("Ormathic"))
  expect_gt(length(exports), 0)
  problems <- character()
  for (name in exports) {
    f <- get(name, envir = asNamespace("Ormathic"))
    if (!is.function(f)) next
    fmls <- formals(f)
    if (length(fmls) == 0) {
      # Nothing to get wrong but the number of arguments.
      expect_error(f("a"), label = name)
      next
    }
    # A formal without default deparses to "".
    required <- setdiff(names(fmls)[as.character(fmls) == ""], "...")
    for (arg in setdiff(names(fmls), "...")) {
      for (label in names(wrong_types)) {
        args <- stats::setNames(rep(list(1), length(required)), required)
        args[arg] <- list(wrong_types[[label]])
        what <- sprintf("%s(%s = <%s>)", name, arg, label)
        out <- tryCatch(suppressWarnings(do.call(f, args)), error = function(e) e)
        # An R error or a value; a crash would end the whole run here.
        if (inherits(out, "condition") && !inherits(out, "error")) problems <- c(problems, what)
      }
    }
  }
  expect_identical(problems, character())
  expect_equal(ormat_call("Ormat_C_dvm", 0, 0, 0, FALSE), 1 / (2 * pi))
})

test_that("results survive a garbage collection at every allocation inside the routines", {
  # With gctorture every allocation collects first: an object a routine forgot to protect (the
  # coerced copy of an integer x in C_bessel_i, say) would be freed under its hands. Only routines
  # that allocate after their result can lose it: C_bessel_i, and the random generators, whose
  # PutRNGstate writes .Random.seed. The call is built beforehand so that the torture covers
  # little more than the routine itself.
  draws <- names(routine_args)[vapply(routine_args, `[`, "", 1) == "count"]
  for (routine in c("C_bessel_i", draws)) {
    kinds <- routine_args[[routine]]
    args <- lapply(kinds, valid_value, routine = routine)
    if (routine == "C_bessel_i") args[[1]] <- 1:3  # the path that coerces
    cl <- as.call(c(list(as.name(".Call"), routine), args, PACKAGE = "Ormathic"))
    set.seed(11)  # the random generators draw the same values twice
    plain <- eval(cl)
    set.seed(11)
    gctorture(TRUE)
    tortured <- eval(cl)
    gctorture(FALSE)
    expect_identical(tortured, plain, label = routine)
  }
})

test_that("every routine reads its vectors only up to their declared lengths", {
  # Vectors of more than 16 doubles get a heap block of their own from R, so under
  # tools/check-asan.sh a read past the end of one of these hits a redzone (R's pools for
  # smaller vectors would hide it). Values at the edges of the number line are mixed in.
  n <- 300L
  edge <- c(NA, NaN, Inf, -Inf, 0, -0, 5e-324, .Machine$double.xmax, -pi, pi, 1e-300, 1e300)
  spread <- function(lo, hi) c(edge, seq(lo, hi, length.out = n - length(edge)))
  angles <- seq(-pi, pi, length.out = n)
  logits <- seq(-30, 30, length.out = n)
  set.seed(5)
  for (routine in setdiff(names(routine_args), c("C_bessel_i", "Ormat_C_vm_table", integer_valued))) {
    kinds <- routine_args[[routine]]
    args <- lapply(kinds, function(kind) switch(kind,
      first = , sample = sample(spread(-4, 4)), par = , rpar = , rpar1 = sample(spread(0, 3)), switch = TRUE,
      count = n, angles = angles, logits = logits, order = 1L, cells = 8L, scalar = 2, kappa1 = 3,
      table = vm_grid(3),
      guide = .Call("Ormat_C_grid_guide", logits, PACKAGE = "Ormathic")))
    out <- call_outcome(routine, args)
    expect_identical(out$kind, "value", label = routine)
    # A routine over a sample answers with a summary of it, not one value per element.
    if (kinds[1] != "sample") expect_length(out$value, n)
  }
  out <- call_outcome("C_bessel_i", list(sample(spread(-50, 800)), 2, FALSE))
  expect_length(out$value, n)
})
