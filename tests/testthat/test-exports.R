# The shared library exports exactly its own entry points, nothing from the C++ runtime.
test_that("only the library's 34 symbols are exported", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  out <- system2(nm, c("-D", "--defined-only", shQuote(ormathic_so_path())), stdout = TRUE)
  symbols <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
  expected <- sort(c("R_init_Ormathic", "Ormat_cloglike_lavm", "bessel_i",
                     vapply(getDLLRegisteredRoutines("Ormathic")$.Call, function(r) r$name, "")))
  expect_length(expected, 34)
  expect_identical(symbols, unname(expected))
})
