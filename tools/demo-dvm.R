library(Ormathic)
cases <- data.frame(theta = c(0, 0.5, pi, 1, 2), mu = c(0, 0, 0, 1, -1), kappa = c(1, 2, 2, 0, 100))
cases$density <- .Call("Ormat_C_dvm", cases$theta, cases$mu, cases$kappa, FALSE, PACKAGE = "Ormathic")
print(cases)
