# Tables of the centred von Mises distribution function: shape, accuracy where the answer is
# known in closed form, the cache and the choice of table.

builds <- function() Ormathic:::.grid_cache$builds

test_that("tables are ascending, finite, antisymmetric and span the circle", {
  for (k in c(0, 1e-6, 0.5, 30, 700, 1e4, 1e6, 1e12)) {
    g <- vm_grid(k)
    m <- length(g$angle)
    expect_identical(length(g$logit), m)
    expect_false(is.unsorted(g$angle, strictly = TRUE), label = paste("angles, kappa", k))
    expect_false(is.unsorted(g$logit), label = paste("logits, kappa", k))
    expect_true(all(is.finite(g$logit)))
    expect_identical(g$angle, -rev(g$angle))
    expect_identical(g$logit, -rev(g$logit))
    expect_identical(g$angle[(m + 1) / 2], 0)
    expect_gte(g$angle[1], -pi)
    # The first node is -pi to double precision; its probability is the mass of the sliver
    # between it and the true -pi, far below any probability of interest.
    expect_equal(g$logit[1], log(1.2246467991473532e-16) + dvm(-pi, 0, k, log = TRUE),
                 tolerance = 1e-9)
  }
})

test_that("a table rebuilt after others is the first build again", {
  # The builder's scratch is reused from build to build and spills into R_alloc beyond its
  # size (the fine tables): nothing may carry over from one build to the next.
  cases <- list(list(2, "default"), list(2, "fine"), list(1e4, "default"), list(0, "default"),
                list(1e12, "default"), list(1e305, "default"), list(700, "fine"))
  first <- lapply(cases, function(c) Ormathic:::.grid_build(c[[1]], c[[2]]))
  again <- lapply(rev(cases), function(c) Ormathic:::.grid_build(c[[1]], c[[2]]))
  for (i in seq_along(cases)) {
    expect_identical(again[[length(cases) + 1 - i]], first[[i]],
                     label = sprintf("kappa %g, %s table", cases[[i]][[1]], cases[[i]][[2]]))
  }
})

test_that("kappa = 0 gives the uniform law to 1e-5 relative in the tails", {
  # F(theta) = (theta + pi) / (2 pi), measured from the true -pi.
  th <- c(-pi + 2^-50, -pi + 1e-9, -3, -1, 0.5, 3)
  exact <- ((th + 3.141592653589793) + 1.2246467991473532e-16) / (2 * pi)
  expect_equal(pvm(th, 0, 0), exact, tolerance = 1e-5)
  expect_equal(pvm(-th, 0, 0, lower.tail = FALSE), exact, tolerance = 1e-5)
  x <- seq(-pi, pi, length.out = 1001)[-1001]
  expect_lt(max(abs(pvm(x, 0, 0) - (x + pi) / (2 * pi))), 1e-8)
})

test_that("one table per kappa is built, kept in a bounded cache and cleared on request", {
  vm_grid_clear()
  b <- builds()
  pvm(0.1, 0, 3.25)
  qvm(0.2, 1, 3.25, lower.tail = FALSE)
  rvm(3, 0, 3.25)
  plavm(0.3, 2, c(3.25, 3.25))
  rlavm(2, 0, c(3.25, 3.25))
  expect_identical(builds() - b, 1L)
  pvm(c(0.1, 0.2, 0.3), 0, c(3.25, 1.5, 1.5))
  expect_identical(builds() - b, 2L)
  expect_identical(vm_grid_clear(), 2L)
  expect_invisible(vm_grid_clear())
  pvm(0.1, 0, 3.25)
  expect_identical(builds() - b, 3L)
  for (k in seq(0.1, 4, by = 0.1)) vm_grid(k)
  expect_identical(length(Ormathic:::.grid_cache$grids), 32L)
  vm_grid_clear()
})

test_that("option Ormathic.grid selects a finer table; other values are errors", {
  old <- options(Ormathic.grid = NULL)
  on.exit(options(old))
  th <- c(-2, -0.4, 0.3, 1.7)
  coarse <- vm_grid(2)
  p <- pvm(th, 0, 2, exact = FALSE)
  options(Ormathic.grid = "fine")
  fine <- vm_grid(2)
  expect_gt(length(fine$angle), 3 * length(coarse$angle))
  expect_lt(max(abs(pvm(th, 0, 2, exact = FALSE) - p)), 1e-8)
  expect_false(identical(pvm(th, 0, 2, exact = FALSE), p))
  options(Ormathic.grid = "default")
  expect_identical(pvm(th, 0, 2, exact = FALSE), p)
  options(Ormathic.grid = "coarse")
  expect_error(pvm(0, 0, 2), "Ormathic.grid")
})

test_that("vm_grid wants one finite kappa >= 0", {
  for (k in list(-1, Inf, NA, c(1, 2), numeric(0))) {
    expect_error(vm_grid(k), "'kappa'", info = deparse(k))
  }
  expect_error(vm_grid("1"), "'kappa'")
})

test_that("random values drawn in chunks are the stream of one compiled call", {
  # 10^4 values span three chunks of .vcall; the compiled generator takes one uniform per value,
  # so the chunks must continue each other's stream exactly.
  n <- 10000L
  g <- vm_grid(3)
  cases <- list(
    rvm = list(f = function(n) rvm(n, 0.5, 3),
               c = function(n) ormat_call("Ormat_C_rvm", n, rep(0.5, n), g$angle, g$logit)),
    rlavm = list(f = function(n) rlavm(n, -1, 3),
                 c = function(n) ormat_call("Ormat_C_rlavm", n, rep(-1, n), g$angle, g$logit)),
    rcardioid = list(f = function(n) rcardioid(n, 1, 0.3),
                     c = function(n) qcardioid(runif(n), rep(1, n), 0.3))
  )
  for (nm in names(cases)) {
    got <- draws_and_uniforms(cases[[nm]]$f, n)
    want <- draws_and_uniforms(cases[[nm]]$c, n)
    expect_identical(got$r, want$r, info = nm)
    expect_identical(got$after_gen, want$after_gen, info = nm)
  }
})
