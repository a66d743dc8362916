# The vignette the README points to: present in an installation made from a built package
# (make demo's path: R CMD build, then the tarball installed). An installation straight from
# the source tree (make install, quick, for the test suites) has none, and the test says so.

test_that("vignette(\"ormathic\") finds the built vignette after a build-and-install", {
  desc <- utils::packageDescription("Ormathic")
  skip_if(is.null(desc$Packaged), "installed from the source tree, not from a built package")
  v <- utils::vignette(package = "Ormathic")$results
  expect_true("ormathic" %in% v[, "Item"])
  html <- system.file("doc", "ormathic.html", package = "Ormathic")
  expect_true(nzchar(html))
  expect_gt(file.size(html), 1e4)
  # The pictures of the compass fit are in it (knitr embeds them as images).
  expect_gte(length(gregexpr("<img", paste(readLines(html, warn = FALSE), collapse = "\n"))[[1]]), 3L)
  expect_s3_class(utils::vignette("ormathic", package = "Ormathic"), "vignette")
})
