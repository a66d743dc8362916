# The shared library exports exactly its own entry points, nothing from the C++ runtime: the
# registered routines (but the lavm fit's own) and the three plain symbols native code finds by
# name.
plain_entry_points <- c("R_init_Ormathic", "Ormat_cloglike_lavm", "bessel_i")
exported_names <- function() {
  calls <- vapply(getDLLRegisteredRoutines("Ormathic")$.Call, function(r) r$name, "")
  c(plain_entry_points, setdiff(calls, fit_routines))
}

test_that("only the library's 34 symbols are exported", {
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  skip_on_os(c("windows", "mac"))  # nm -D is the ELF view
  out <- system2(nm, c("-D", "--defined-only", shQuote(ormathic_so_path())), stdout = TRUE)
  symbols <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
  expected <- sort(unname(exported_names()))
  expect_length(expected, 34)
  expect_identical(symbols, expected)
})

# Windows builds do not run configure: they link through the committed .def file, which must be
# what tools/exports.awk makes of src/routines.h today. Only a source tree has these files.
test_that("the committed Windows .def file is the generated one", {
  root <- test_path("..", "..")
  def <- file.path(root, "src", "Ormathic-win.def")
  header <- file.path(root, "src", "routines.h")
  tool <- file.path(root, "tools", "exports.awk")
  skip_if_not(all(file.exists(c(def, header, tool))), "not run from a source tree")
  committed <- readLines(def)
  expect_identical(committed[1:2], c("LIBRARY Ormathic.dll", "EXPORTS"))
  expect_setequal(trimws(committed[-(1:2)]), exported_names())
  awk <- Sys.which("awk")
  skip_if(!nzchar(awk), "awk is not available")
  generated <- system2(awk, c("-v", "format=win", "-f", shQuote(tool), shQuote(header)), stdout = TRUE)
  expect_identical(committed, generated)
})
