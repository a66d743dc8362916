# lavm_engine() and lavm_settings(): where the host finds the routine, and the settings it reads.

test_that("lavm_engine() names the loaded library and an exported routine", {
  eng <- lavm_engine()
  expect_identical(names(eng), c("path", "routine"))
  expect_identical(eng$routine, "Ormat_cloglike_lavm")
  expect_true(file.exists(eng$path))
  expect_identical(normalizePath(eng$path), normalizePath(ormathic_so_path()))
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  syms <- system2(nm, c("-D", "--defined-only", shQuote(eng$path)), stdout = TRUE)
  expect_true(any(grepl(" T Ormat_cloglike_lavm$", syms)))
})

test_that("lavm_settings() gives the keys and codes the routine reads", {
  keys <- c("lavm.link", "lavm.prior", "lavm.u", "lavm.alpha", "lavm.initial.theta",
            "lavm.fixed.theta")
  s <- lavm_settings()
  expect_identical(names(s), keys)
  expect_identical(unname(unlist(s)), c(0, 0, 0.5, 0.5, 6, 0))
  for (v in s) expect_type(v, "double")
  cases <- data.frame(link = c("tan", "logit", "probit", "lo", "p"), code = c(0, 1, 2, 1, 2))
  for (i in seq_len(nrow(cases))) {
    expect_identical(lavm_settings(link = cases$link[i])$lavm.link, cases$code[i],
                     label = cases$link[i])
  }
  expect_identical(lavm_settings(prior = "vm0")$lavm.prior, 1)
  expect_identical(lavm_settings(prior = "vminf")$lavm.prior, 0)
  s <- lavm_settings("probit", "vm0", u = 0.9, alpha = 0.01, initial.theta = -2L,
                     fixed.theta = TRUE)
  expect_identical(unname(unlist(s)), c(2, 1, 0.9, 0.01, -2, 1))
})

test_that("lavm_settings() refuses values the routine would turn into NaN", {
  cases <- list(
    list(args = list(link = "cauchy"), msg = "'link' should be one of"),
    list(args = list(prior = "vm1"), msg = "'prior' should be one of"),
    list(args = list(u = 0), msg = "'u' must be a single number in (0, 1)"),
    list(args = list(u = 1), msg = "'u' must be a single number in (0, 1)"),
    list(args = list(u = NA), msg = "'u' must be a single number in (0, 1)"),
    list(args = list(u = c(0.2, 0.3)), msg = "'u' must be a single number in (0, 1)"),
    list(args = list(u = "0.5"), msg = "'u' must be a numeric vector"),
    list(args = list(alpha = 1.5), msg = "'alpha' must be a single number in (0, 1)"),
    list(args = list(alpha = numeric(0)), msg = "'alpha' must be a single number in (0, 1)"),
    list(args = list(initial.theta = Inf), msg = "'initial.theta' must be a single finite number"),
    list(args = list(initial.theta = NA), msg = "'initial.theta' must be a single finite number"),
    list(args = list(initial.theta = 1:2), msg = "'initial.theta' must be a single finite number"),
    list(args = list(fixed.theta = NA), msg = "'fixed.theta' must be TRUE or FALSE"),
    list(args = list(fixed.theta = 1), msg = "'fixed.theta' must be TRUE or FALSE")
  )
  for (case in cases) {
    expect_error(do.call(lavm_settings, case$args), case$msg, fixed = TRUE, label = case$msg)
  }
  # Every refusal names the user's call, also where the type check refuses.
  for (call in list(quote(lavm_settings(u = 2)), quote(lavm_settings(u = "0.5")),
                    quote(lavm_settings(link = "cauchy")), quote(lavm_settings(prior = 1)),
                    quote(lavm_settings(alpha = NA)), quote(lavm_settings(initial.theta = "1")))) {
    expect_identical(tryCatch(eval(call), error = conditionCall), call)
  }
})
