# Collated first (files load in name order): the factories in circular.R and pc_priors.R call
# this while the package's code is being loaded.

# The call .Call("<routine>", <args>, PACKAGE = "Ormathic") as a language object, for factories
# that build several user-level functions from one template: spliced into the template with
# bquote(), it leaves each generated function with a literal call of its own registered routine,
# which is what R's check of foreign calls can verify (a routine name held in a variable it
# cannot).
.routine_call <- function(routine, ...) {
  as.call(c(list(as.name(".Call"), routine), list(...), list(PACKAGE = "Ormathic")))
}

# The user-level d/p/q and r functions of the package's laws, from one template each. A d/p/q
# function reads
#
#   function(<first>, mu = 0, <par> = <default>, <flag> = <value>, ...) {
#     like <- .attributes_of(list(<first>, mu, <par>))   # what dnorm keeps, before the checks
#     <first> <- .check_angle(<first>, "<first>")       # .check_numeric for probabilities p
#     mu <- <mu_check>(mu, "mu")
#     <par> <- .check_numeric(<par>, "<par>")
#     <flag> <- .check_flag(<flag>, "<flag>") ...
#     a <- list(<first>, mu, <par>)
#     .finish(<run>, a, like)
#   }
#
# and an r function checks n, mu and <par>, answers a zero-length parameter as rnorm does, and
# returns .finish(<run>, list(mu, <par>)). `run` is the family's driver call, written with the
# names above; the checks are made in the generated function itself, so errors and warnings
# name the user's call. mu_check is ".check_angle", or ".check_numeric" where mu is no angle.
# Where mu is an angle, quantiles and draws are angles too: they come back in mu's frame
# (`tmpl <- .angle_template(mu)` before the checks, `.as_angle_out(res, tmpl)` after
# .finish, which itself must be called from the generated function to name the user's call).
.law_fn <- function(first, par, default, mu_check, flags, run) {
  arg <- as.name(first)
  p <- as.name(par)
  first_check <- as.name(if (first == "p") ".check_numeric" else ".check_angle")
  checks <- lapply(names(flags), function(f) bquote(.(as.name(f)) <- .check_flag(.(as.name(f)), .(f))))
  angles_out <- first == "p" && mu_check == ".check_angle"
  body <- bquote({
    ..(if (angles_out) list(quote(tmpl <- .angle_template(mu))) else list())
    like <- .attributes_of(list(.(arg), mu, .(p)))
    .(arg) <- .(first_check)(.(arg), .(first))
    mu <- .(as.name(mu_check))(mu, "mu")
    .(p) <- .check_numeric(.(p), .(par))
    ..(checks)
    a <- list(.(arg), mu, .(p))
    res <- .finish(.(run), a, like)
    ..(if (angles_out) list(quote(res <- .as_angle_out(res, tmpl))) else list())
    res
  }, splice = TRUE)
  formals <- c(stats::setNames(list(quote(expr = )), first), list(mu = 0),
               stats::setNames(list(default), par), flags)
  as.function(c(formals, body), envir = parent.frame())
}

.law_r <- function(par, default, mu_check, run) {
  p <- as.name(par)
  angles_out <- mu_check == ".check_angle"
  body <- bquote({
    n <- .check_count(n)
    ..(if (angles_out) list(quote(tmpl <- .angle_template(mu))) else list())
    mu <- .(as.name(mu_check))(mu, "mu")
    .(p) <- .check_numeric(.(p), .(par))
    a <- list(mu, .(p))
    if (n > 0L && any(lengths(a) == 0L)) {
      res <- .na_result(n)
    } else {
      res <- .finish(.(run), a)
    }
    ..(if (angles_out) list(quote(res <- .as_angle_out(res, tmpl))) else list())
    res
  }, splice = TRUE)
  formals <- c(list(n = quote(expr = ), mu = 0), stats::setNames(list(default), par))
  as.function(c(formals, body), envir = parent.frame())
}
