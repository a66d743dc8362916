# The twenty PC prior functions give the compiled routines' values and hang together, run as one
# table over the five families. The priors' numerics are tested on the compiled routines, the
# conventions in test-conventions.R.

pc_families <- data.frame(
  family = c("vm0", "vminf", "card0", "card", "wc"),
  x_ok = c(0.7, 2.5, 0.2, 0.3, 0.6),       # an interior point of the support
  atom = c(FALSE, TRUE, FALSE, TRUE, FALSE) # mass at 0 outside the density
)
pc_fn <- function(letter, family) get(paste0(letter, "pc_", family), envir = asNamespace("Ormathic"))
pc_routine <- function(letter, family) paste0("Ormat_C_", letter, "pc_", family)

test_that("d, p and q recycle and give exactly the compiled routine's values", {
  for (fam in pc_families$family) {
    x <- pc_families$x_ok[pc_families$family == fam] * c(0.25, 0.5, 1, 1.5)
    lambda <- c(0.5, 3)
    for (letter in c("d", "p")) {
      for (lg in c(FALSE, TRUE)) {
        want <- ormat_call(pc_routine(letter, fam), x, rep_len(lambda, 4), lg)
        got <- if (letter == "d") pc_fn("d", fam)(x, lambda, log = lg) else
          pc_fn("p", fam)(x, lambda, log.p = lg)
        expect_identical(got, want, label = paste(letter, fam, lg))
      }
    }
    p <- c(0.05, 0.5, 0.95)
    expect_identical(pc_fn("q", fam)(p, lambda = c(2, 0.5, 1)),
                     ormat_call(pc_routine("q", fam), p, c(2, 0.5, 1), FALSE), label = fam)
    expect_identical(pc_fn("q", fam)(log(p), 2, log.p = TRUE),
                     ormat_call(pc_routine("q", fam), log(p), rep(2, 3), TRUE), label = fam)
    # lambda the longer argument
    expect_identical(pc_fn("d", fam)(x[1], c(1, 2, 3)),
                     ormat_call(pc_routine("d", fam), rep(x[1], 3), c(1, 2, 3), FALSE))
  }
})

test_that("r draws as the compiled routine does, with n read as rnorm reads it", {
  for (fam in pc_families$family) {
    r <- pc_fn("r", fam)
    set.seed(42)
    want <- ormat_call(pc_routine("r", fam), 5L, c(1, 2, 1, 2, 1))
    set.seed(42)
    expect_identical(r(5, c(1, 2)), want, label = fam)
    set.seed(42)
    expect_identical(r(c(9, 9, 9, 9, 9), c(1, 2)), want, label = fam)  # length(n) > 1
    set.seed(42)
    expect_identical(r(5.9, c(1, 2)), want, label = fam)              # truncated, as rnorm
  }
})

test_that("the d/p/q laws hang together: density integrates to the distribution function", {
  for (i in seq_len(nrow(pc_families))) {
    fam <- pc_families$family[i]
    lambda <- 1.5
    b <- 1.5 * pc_families$x_ok[i]
    mass <- integrate(pc_fn("d", fam), 0, b, lambda = lambda, rel.tol = 1e-10)$value
    # ppc(0) is the atom at 0 for the families that have one, and 0 for the others.
    expect_equal(mass, pc_fn("p", fam)(b, lambda) - pc_fn("p", fam)(0, lambda),
                 tolerance = 1e-8, label = fam)
    expect_identical(pc_fn("p", fam)(0, lambda) > 0, pc_families$atom[i], label = fam)
    p <- c(0.2, 0.5, 0.8)
    p <- p[p > pc_fn("p", fam)(0, lambda)]
    expect_equal(pc_fn("p", fam)(pc_fn("q", fam)(p, lambda), lambda), p, tolerance = 1e-10,
                 label = fam)
    # Below the support the density is 0 and the distribution function 0 (1 above), silently:
    # a value outside the support is a valid argument.
    expect_silent(expect_identical(pc_fn("d", fam)(-1, lambda), 0))
    expect_silent(expect_identical(pc_fn("p", fam)(-1, lambda), 0))
    expect_silent(expect_identical(pc_fn("p", fam)(-1, lambda, lower.tail = FALSE), 1))
  }
})

