# Accuracy figures: Bessel I, von Mises p/q, PC priors.
## ---------------------------------------------------------------------------------------------
## Accuracy
bes_acc <- NULL
peer_better <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set == "bessel", ]
  a$x <- as.numeric(a$key1)
  a$nu <- as.numeric(a$key2)
  a$region <- region_of <- ifelse(a$x / sqrt(a$nu + 1) < 3.1622776601683795, "A",
                                  ifelse(sqrt(a$x^2 + a$nu^2) > 287.35028436719944, "B", "C"))
  a$impl <- sub("scipy (ive|iv)", "scipy", a$impl)
  bes_acc <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = max)
  bes_acc_med <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = stats::median)
  bes_acc$median <- bes_acc_med$err
  bes_acc$n <- stats::aggregate(err ~ impl + key3 + region, data = a, FUN = length)$err
  ours <- a[a$impl == "ours", c("key1", "key2", "key3", "x", "nu", "region", "err")]
  for (peer in c("base besselI", "scipy")) {
    pe <- a[a$impl == peer, c("key1", "key2", "key3", "err")]
    m <- merge(ours, pe, by = c("key1", "key2", "key3"), suffixes = c("_ours", "_peer"))
    m <- m[m$err_peer < m$err_ours, ]
    if (nrow(m)) peer_better <- rbind(peer_better, data.frame(peer = peer, m))
  }
}
vm_acc <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set %in% c("pvm", "qvm"), ]
  if (nrow(a)) {
    a$abs <- ifelse(a$kind == "abs", a$err, a$err * abs(as.numeric(a$ref)))
    vm_acc <- do.call(rbind, lapply(split(a, list(a$set, a$key1, a$impl), drop = TRUE), function(e)
      data.frame(Routine = e$set[1], kappa = as.numeric(e$key1[1]), Implementation = e$impl[1],
                 points = nrow(e), max_abs = max(e$abs),
                 max_rel = if (e$set[1] == "pvm") max(e$err[e$kind == "rel"]) else NA)))
    vm_acc <- vm_acc[order(vm_acc$Routine, vm_acc$kappa, vm_acc$Implementation), ]
  }
}
if (!is.null(vm_acc)) {
  for (g in c("pvm", "qvm")) {
    e <- vm_acc[vm_acc$Routine == g & vm_acc$kappa <= 100, ]
    if (!nrow(e)) next
    pick <- function(pat) { v <- e$max_abs[grepl(pat, e$Implementation)]; if (length(v)) max(v) else NA }
    target(sprintf("%s accuracy, κ ≤ 100 (largest absolute error%s)", g, if (g == "qvm") ", radians" else ""),
           "report beside circular",
           sprintf("ours %s (fine table %s); circular %s", fmt_e(pick("^ours [pq]vm\\(\\)$")), fmt_e(pick("fine")), fmt_e(pick("^circular"))), NA)
    targets[[length(targets)]]$Status <- "reported"
  }
}
pc_acc <- NULL
if (!is.null(acc)) {
  a <- acc[acc$set == "pc", ]
  if (nrow(a)) {
    a$what <- sub(" .*", "", a$key3)
    pc_acc <- stats::aggregate(err ~ key1 + what, data = a, FUN = max)
    pc_worst <- do.call(rbind, lapply(split(a, list(a$key1, a$what), drop = TRUE), function(e) e[which.max(e$err), ]))
  }
}

