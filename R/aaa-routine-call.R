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
