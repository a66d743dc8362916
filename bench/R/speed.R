# Speed, per element, ours beside the peers and beside the libm floor, all in this one process.
# Writes bench/out/speed.tsv. Usage: Rscript bench/R/speed.R (from the repository root).
source(file.path("bench", "R", "common.R"))
suppressPackageStartupMessages(library(circular, warn.conflicts = FALSE))
dyn.load(file.path(bench_out, paste0("floors", .Platform$dynlib.ext)))

set.seed(20261217)
big <- if (quick) 1e5 else 1e6
mid <- if (quick) 2e4 else 1e5
quiet <- function(expr) suppressWarnings(expr)

# circular's own functions, given plain radians as circular objects made up front.
as_circ <- function(x) circular(x, units = "radians", zero = 0, rotation = "counter",
                                template = "none", modulo = "asis", type = "angles")

## Von Mises density ---------------------------------------------------------------------------
message("dvm")
theta <- runif(big, -pi, pi)
mu <- rep(0.3, big)
for (case in c("kappa=2 (repeated)", "kappa varies")) {
  kap <- if (case == "kappa varies") runif(big, 0.5, 50) else rep(2, big)
  if (has_fun("dvm")) {
    k_arg <- if (case == "kappa varies") kap else 2
    time_and_record("dvm", case, "ours dvm()", big, function() fun("dvm")(theta, 0.3, k_arg))
  }
  time_and_record("dvm", case, "ours .Call", big,
                  function() .Call("Ormat_C_dvm", theta, mu, kap, FALSE, PACKAGE = "Ormathic"))
  if (case != "kappa varies" && is.loaded("Ormat_C_dvm_recycled", PACKAGE = "Ormathic", type = "Call")) {
    time_and_record("dvm", case, "ours .Call, recycled", big, function()
      .Call("Ormat_C_dvm_recycled", theta, 0.3, 2, FALSE, PACKAGE = "Ormathic"))
  }
  time_and_record("dvm", case, "floor (sin + exp)", big,
                  function() .Call("floor_dvm", theta, mu, kap))
  time_and_record("dvm", case, "plain R formula", big,
                  function() exp(kap * cos(theta - mu)) / (2 * pi * besselI(kap, 0)))
  if (case != "kappa varies") {
    th_c <- as_circ(theta)
    mu_c <- as_circ(0.3)
    time_and_record("dvm", case, "circular::dvonmises", big,
                    function() quiet(dvonmises(th_c, mu_c, 2)))
  }
}

## Tabulated p, q, r --------------------------------------------------------------------------
# circular's pvonmises sums a Bessel series per element and qvonmises integrates inside uniroot,
# so they get fewer elements; the per-element cost is what compares. Beyond kappa of about 700
# besselI overflows in pvonmises and qvonmises runs for minutes: those are not timed.
tables <- list()
peer_n <- list(p = c(`2` = 200, `100` = 40), q = c(`2` = 20, `100` = 6))
for (kappa in c(2, 100)) {
  case <- sprintf("kappa=%g", kappa)
  message("pvm/qvm/rvm ", case)
  g <- table_for(kappa)
  message(sprintf("  table for kappa = %g: %s, %d nodes", kappa, g$source, length(g$angles)))
  tables[[case]] <- data.frame(kappa = kappa, source = g$source, nodes = length(g$angles))
  q <- runif(mid, -pi, pi)
  p <- runif(mid)
  m <- rep(0.3, mid)
  if (has_fun("pvm")) time_and_record("pvm", case, "ours pvm()", mid, function() fun("pvm")(q, 0.3, kappa))
  time_and_record("pvm", case, "ours .Call", mid, function()
    .Call("Ormat_C_pvm", q, m, 0L, FALSE, g$angles, g$logits, PACKAGE = "Ormathic"))
  time_and_record("pvm", case, "floor (exp)", mid, function() .Call("floor_pvm", q, m))
  np <- peer_n$p[[as.character(kappa)]]
  qc <- as_circ(q[seq_len(np)])
  time_and_record("pvm", case, "circular::pvonmises", np,
                  function() quiet(pvonmises(qc, as_circ(0.3), kappa)))

  if (has_fun("qvm")) time_and_record("qvm", case, "ours qvm()", mid, function() fun("qvm")(p, 0.3, kappa))
  time_and_record("qvm", case, "ours .Call", mid, function()
    .Call("Ormat_C_qvm", p, m, g$angles, g$logits, PACKAGE = "Ormathic"))
  time_and_record("qvm", case, "floor (log)", mid, function() .Call("floor_qvm", p, m))
  nq <- peer_n$q[[as.character(kappa)]]
  pq <- p[seq_len(nq)]
  time_and_record("qvm", case, "circular::qvonmises", nq,
                  function() quiet(qvonmises(pq, as_circ(0.3), kappa)))

  if (has_fun("rvm")) time_and_record("rvm", case, "ours rvm()", mid, function() fun("rvm")(mid, 0.3, kappa))
  time_and_record("rvm", case, "ours .Call", mid, function()
    .Call("Ormat_C_rvm", mid, m, g$angles, g$logits, PACKAGE = "Ormathic"))
  if (is.loaded("Ormat_C_rvm_table", PACKAGE = "Ormathic", type = "Call")) {
    guide <- .Call("Ormat_C_grid_guide", g$logits, PACKAGE = "Ormathic")
    time_and_record("rvm", case, "ours .Call, guided table", mid, function()
      .Call("Ormat_C_rvm_table", mid, 0.3, g$angles, g$logits, guide, PACKAGE = "Ormathic"))
  }
  time_and_record("rvm", case, "floor (unif_rand + log)", mid, function() .Call("floor_rvm", mid, m))
  time_and_record("rvm", case, "circular::rvonmises", mid,
                  function() quiet(rvonmises(mid, as_circ(0.3), kappa)))
}

## Vector kappa ------------------------------------------------------------------------------
source(file.path("bench", "R", "speed_vec.R"))

## Wrapped normal generator, circ_density ----------------------------------------------------
source(file.path("bench", "R", "speed_wn_kde.R"))

## Exact p and q beside the density's .Call; table builds -------------------------------------
source(file.path("bench", "R", "speed_exact.R"))

## Bessel I -----------------------------------------------------------------------------------
message("bessel_i")
bessel_points <- function() {
  g <- expand.grid(x = c(1, 100, 1e4), nu = c(0, 2.5, 100, 1e4, 1e6))
  extra <- do.call(rbind, lapply(c(100, 1e4, 1e6), function(nu)
    data.frame(x = c(0.6627434193491817 * nu, nu * nu / 1000), nu = nu)))
  rbind(g, extra)
}
region_of <- function(x, nu) {
  ifelse(x / sqrt(nu + 1) < 3.1622776601683795, "A",
         ifelse(sqrt(x^2 + nu^2) > 287.35028436719944, "B", "C"))
}
bp <- bessel_points()
nb <- if (quick) 2000 else 20000
for (i in seq_len(nrow(bp))) {
  x0 <- bp$x[i]
  nu <- bp$nu[i]
  # A small spread of arguments around the point, so that no branch is trivially predicted.
  xs <- x0 * (1 + 1e-6 * runif(nb))
  for (scaled in c(TRUE, FALSE)) {
    v <- bessel_i(x0, nu, expon.scaled = scaled)
    if (!is.finite(v) || v == 0) next  # not representable: not timed
    case <- sprintf("x=%.17g nu=%g %s %s", x0, nu, region_of(x0, nu),
                    if (scaled) "scaled" else "unscaled")
    time_and_record("bessel", case, "ours bessel_i()", nb,
                    function() quiet(bessel_i(xs, nu, expon.scaled = scaled)))
    time_and_record("bessel", case, "ours .Call", nb,
                    function() quiet(.Call("C_bessel_i", xs, nu, scaled, PACKAGE = "Ormathic")))
    # base besselI allocates and fills floor(nu) + 1 orders per element: few elements there.
    n_base <- if (nu >= 1e4) (if (quick) 2 else 5) else nb
    xb <- xs[seq_len(n_base)]
    time_and_record("bessel", case, "base besselI", n_base,
                    function() quiet(besselI(xb, nu, expon.scaled = scaled)))
  }
}

## PC priors ----------------------------------------------------------------------------------
message("PC priors")
npc <- if (quick) 2000 else 20000
for (fam in c("vm0", "vminf", "card0", "card", "wc")) {
  f <- function(letter) fun(paste0(letter, "pc_", fam))
  x <- f("r")(npc, 1)
  pp <- runif(npc)
  time_and_record("pc", fam, "dpc", npc, function() f("d")(x, 1))
  time_and_record("pc", fam, "ppc", npc, function() f("p")(x, 1))
  time_and_record("pc", fam, "qpc", npc, function() f("q")(pp, 1))
  time_and_record("pc", fam, "rpc", npc, function() f("r")(npc, 1))
  time_and_record("pc", fam, "qpc .Call", npc, function()
    .Call(paste0("Ormat_C_qpc_", fam), pp, rep(1, npc), FALSE, PACKAGE = "Ormathic"))
}

write_results("speed.tsv")
utils::write.table(do.call(rbind, tables), file.path(bench_out, "tables.tsv"), sep = "\t",
                   quote = FALSE, row.names = FALSE)
