# Direct calls of the penalised-complexity prior routines: pc_call("d", "wc", x, lambda, log).
pc_families <- c("wc", "card0", "card", "vm0", "vminf")

pc_call <- function(what, family, ...) {
  .Call(paste0("Ormat_C_", what, "pc_", family), ..., PACKAGE = "Ormathic")
}
