# The lavm fit's sparse kernels on Matrix's slots: the products with the design and the
# Cholesky solve agree with Matrix's own, and malformed slots are refused.

csc_prod <- function(M, v, transpose) {
  ormat_call("Ormat_C_lavm_csc_prod", M@p, M@i, M@x, as.double(v), nrow(M), transpose)
}
chol_solve <- function(L, b) {
  ormat_call("Ormat_C_lavm_chol_solve", L@p, L@i, L@x, L@nz, L@perm, as.double(b))
}

test_that("sparse products equal Matrix's, empty columns and rows included", {
  set.seed(3)
  M <- Matrix::rsparsematrix(40, 7, density = 0.2)
  M[, 4] <- 0
  M[5, ] <- 0
  M <- methods::as(M, "generalMatrix")
  v <- rnorm(7)
  u <- rnorm(40)
  # Both sum each entry in the order of M's columns: equal to rounding of a few terms.
  expect_equal(csc_prod(M, v, FALSE), as.vector(M %*% v), tolerance = 1e-14)
  expect_equal(csc_prod(M, u, TRUE), as.vector(Matrix::crossprod(M, u)), tolerance = 1e-14)
  expect_error(csc_prod(M, u, FALSE), "wrong length")
  expect_error(ormat_call("Ormat_C_lavm_csc_prod", M@p, M@i + 40L, M@x, v, 40L, FALSE),
               "out of range")
})

test_that("the Cholesky solve equals Matrix's, before and after an update of the factor", {
  set.seed(4)
  B <- Matrix::rsparsematrix(30, 30, density = 0.1)
  Q <- methods::as(Matrix::forceSymmetric(Matrix::crossprod(B) + Matrix::Diagonal(30)),
                   "CsparseMatrix")
  L <- Matrix::Cholesky(Q, perm = TRUE, LDL = FALSE, super = FALSE)
  b <- rnorm(30)
  # Condition numbers here are below 1e3: agreement to 1e-12 leaves room for the order of sums.
  expect_equal(chol_solve(L, b), as.vector(Matrix::solve(L, b, system = "A")), tolerance = 1e-12)
  Q@x <- Q@x * 2
  L2 <- Matrix::.updateCHMfactor(L, Q, 0)
  # Against a dense solve: Q keeps the factor Cholesky() cached in it before its values moved.
  expect_equal(chol_solve(L2, b), solve(as.matrix(Q), b), tolerance = 1e-12)
  expect_error(ormat_call("Ormat_C_lavm_chol_solve", L@p, L@i, L@x, L@nz, L@perm, b[-1]),
               "one value per row")
  bad <- L@i
  bad[L@p[2] + 1L] <- 29L  # the diagonal entry of column 2 moved off the diagonal
  expect_error(ormat_call("Ormat_C_lavm_chol_solve", L@p, bad, L@x, L@nz, L@perm, b),
               "do not match")
})
