# Evaluates every registered routine of an installed Ormathic (and the bessel_i front end) on a
# large fixed input set and writes each case's results as raw little-endian bytes plus a table of
# MD5 digests, so that two builds can be compared to the bit. tools/bit-identity.sh drives it.
#
#   Rscript tools/bit-identity.R run LIB OUTDIR      evaluate the package installed in LIB
#   Rscript tools/bit-identity.R compare DIR_A DIR_B per-routine verdict, first differences shown
#
# The inputs depend on nothing in the package: a routine the table does not know is an error, so
# a routine added to the registration table cannot slip through unchecked.
args <- commandArgs(trailingOnly = TRUE)
mode <- args[[1]]

write_case <- function(dir, routine, case, value) {
  file <- file.path(dir, "results", sprintf("%s__%s.bin", routine, case))
  con <- file(file, "wb")
  if (is.character(value)) {
    writeBin(value, con)
  } else {
    writeBin(as.double(value), con, size = 8L, endian = "little")
  }
  close(con)
  data.frame(routine = routine, case = case, n = length(value),
             md5 = unname(tools::md5sum(file)), stringsAsFactors = FALSE)
}

# ---- inputs -------------------------------------------------------------------------------
make_inputs <- function() {
  set.seed(20261217L, kind = "Mersenne-Twister", normal.kind = "Inversion",
           sample.kind = "Rejection")
  eps <- .Machine$double.eps
  tiny <- c(.Machine$double.xmin, 4.9406564584124654e-324, 1e-310, 1e-300, 1e-200, 1e-100)
  special <- c(0, -0, NaN, NA, Inf, -Inf, tiny, -tiny, .Machine$double.xmax,
               -.Machine$double.xmax, 1e300, -1e300, 1, -1, 0.5, -0.5, 2, 1 - eps, 1 + eps)
  pis <- c(pi, -pi, 2 * pi, -2 * pi, pi * (1 + eps), pi * (1 - eps / 2), -pi * (1 + eps),
           -pi * (1 - eps / 2), pi - 1e-12, -(pi - 1e-12), 3.2, -3.2, 1e10, -1e10, 100 * pi)
  angles <- c(special, pis, seq(-10, 10, length.out = 3001), runif(2000, -4, 4),
              rnorm(500, sd = 1e-6), runif(200, -1e6, 1e6))
  kappas <- c(0, -0, NaN, NA, Inf, -Inf, -1, 1e-300, 1e-10, 2.980232e-8, 2.9802e-8,
              4.214684327532e-8, 1e-4, 0.5, 1, 2, 3, 3 * (1 + eps), 8, 8 * (1 + eps), 10, 100,
              1e3, 1e5, 1e10, 1e300, .Machine$double.xmax, 10^runif(40, -10, 8))
  rhos <- c(0, -0, NaN, NA, Inf, -Inf, -0.1, 1e-300, 1e-5, 0.1, 0.25, 0.49, 0.5, 0.5 + eps,
            0.5 - eps / 4, 0.75, 0.999999, 1 - eps / 2, 1, 1.5)
  pc_x <- c(special, 10^seq(-14, 14, length.out = 2500), seq(0, 1, length.out = 1001),
            0.5 - 10^-(1:16), 1 - 10^-(1:16), 1e-4 * c(1 - eps, 1, 1 + eps),
            exp(c(-9.210340371976185, -9.210340371976184, 11.512925464970229,
                  11.512925464970231)))
  lambdas <- c(0, -0, -1, NaN, NA, Inf, -Inf, 1e-320, 1e-310, 1e-300, 1e-50, 1e-3, 0.1, 0.5,
               1, 2, 10, 100, 745, 746, 1e3, 1e50, 1e51, 1e300)
  pc_p <- c(NaN, NA, -Inf, Inf, -0.1, 0, -0, 1, 1.5, tiny, seq(0, 1, length.out = 1501),
            10^-seq(0, 320, length.out = 400), 1 - 10^-seq(1, 17, length.out = 120),
            exp(-c(0.5, 1, 2, 10)) * (1 + c(-eps, 0, eps, 2 * eps)), 1 - 1e-9)
  pc_logp <- c(NaN, NA, -Inf, Inf, 0, -0, 0.1, 1e-300, -1e-300, -1e-20, -1e-10, -745, -746,
               -1e300, -seq(0, 50, length.out = 800), -10^seq(-16, 3, length.out = 300),
               -c(0.5, 1, 2, 10) * (1 + c(-eps, 0, eps, 2 * eps)), -log(2) * c(1 - eps, 1, 1 + eps))
  list(angles = angles, kappas = kappas, rhos = rhos, pc_x = pc_x, lambdas = lambdas,
       pc_p = pc_p, pc_logp = pc_logp)
}

# Tables of the centred law as the routines read them (ascending angles, logits of the
# distribution function), plus the degenerate ones whose results are part of the contract.
make_grids <- function() {
  vm_grid <- function(kappa, m, lo = -pi, hi = pi) {
    a <- seq(lo, hi, length.out = m)
    f <- exp(kappa * (cos(a) - 1))
    cdf <- cumsum(c(0, (f[-1] + f[-m]) / 2))
    cdf <- cdf / cdf[m]
    list(angles = a, logits = qlogis(cdf))
  }
  g1 <- vm_grid(2, 2001)
  finite <- g1
  finite$logits[1] <- -40
  finite$logits[2001] <- 40
  g3 <- vm_grid(1000, 4097, -0.3, 0.3)
  g3$logits[!is.finite(g3$logits)] <- sign(g3$logits[!is.finite(g3$logits)]) * 700
  rep_nodes <- finite
  rep_nodes$angles[c(500, 1000, 1001, 1002)] <- rep_nodes$angles[c(499, 999, 999, 999)]
  rep_nodes$logits[c(1500, 1501)] <- rep_nodes$logits[c(1499, 1499)]
  nan_mid <- finite
  nan_mid$angles[1000] <- NaN
  nan_mid$logits[1200] <- NaN
  nan_first <- finite
  nan_first$angles[1] <- NaN
  nan_first$logits[1] <- NaN
  list(inf_ends = g1, finite = finite, narrow = g3, rep_nodes = rep_nodes, nan_mid = nan_mid,
       nan_first = nan_first, one = list(angles = 0, logits = 0),
       two = list(angles = c(-1, 1), logits = c(-2, 3)))
}

# ---- evaluation -----------------------------------------------------------------------------
seed_for <- function(routine, case) {
  set.seed(sum(utf8ToInt(paste(routine, case))) * 7919L, kind = "Mersenne-Twister",
           normal.kind = "Inversion", sample.kind = "Rejection")
}

# Every call of a random routine also records the generator state it leaves behind.
with_stream <- function(expr) c(expr, as.double(.Random.seed))

# Errors and warnings become part of the result, as text.
capture <- function(expr) {
  warns <- character(0)
  val <- withCallingHandlers(
    tryCatch(expr, error = function(e) paste("error:", conditionMessage(e))),
    warning = function(w) {
      warns <<- c(warns, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  list(value = val, warnings = warns)
}

cross <- function(a, b) list(a = rep(a, times = length(b)), b = rep(b, each = length(a)))

cases_for <- function(routine, nargs, inp, grids) {
  C <- function(...) .Call(routine, ..., PACKAGE = "Ormathic")
  out <- list()
  flags <- list(F = FALSE, T = TRUE, `NA` = NA)
  if (grepl("^Ormat_C_d(vm|lavm|cardioid|wrappedcauchy)$", routine)) {
    par <- if (grepl("vm$", routine)) inp$kappas else inp$rhos
    ab <- cross(inp$angles, par)
    mu <- rep_len(c(0, 1, -2.5, pi, NaN, 1e-9, -1e8), length(ab$a))
    for (f in names(flags)) out[[paste0("log", f)]] <- C(ab$a, mu, ab$b, flags[[f]])
    out$scalar_param <- C(inp$angles, rep(0.3, length(inp$angles)), rep(2, length(inp$angles)),
                          FALSE)
    out$longer_params <- C(inp$angles[1:10], rep(0.1, 20), rep(0.25, 20), TRUE)
    out$empty <- C(double(0), double(0), double(0), TRUE)
    out$guard <- c(capture(C(1L, 0, 1, TRUE))$value, capture(C(c(1, 2), 0, 1, TRUE))$value,
                   capture(C(1, 0, "a", TRUE))$value)
  } else if (grepl("^Ormat_C_p(vm|lavm)$", routine)) {
    mu <- rep_len(c(0, 0.5, -3, pi, -pi, NaN, 1e6), length(inp$angles))
    for (g in names(grids)) {
      gr <- grids[[g]]
      for (lg in c(FALSE, TRUE)) {
        if (routine == "Ormat_C_pvm") {
          for (w in list(0L, 1L, NA)) {
            key <- sprintf("%s_log%s_wrap%s", g, lg, w)
            out[[key]] <- C(inp$angles, mu, w, lg, gr$angles, gr$logits)
          }
        } else {
          out[[sprintf("%s_log%s", g, lg)]] <- C(inp$angles, mu, lg, gr$angles, gr$logits)
        }
      }
    }
    out$guard <- if (routine == "Ormat_C_pvm") {
      c(capture(C(1, 0, 0L, TRUE, double(0), double(0)))$value,
        capture(C(1, 0, 0L, TRUE, c(1, 2), 1))$value)
    } else {
      c(capture(C(1, 0, TRUE, double(0), double(0)))$value,
        capture(C(1, 0, TRUE, c(1, 2), 1))$value)
    }
  } else if (grepl("^Ormat_C_q(vm|lavm)$", routine)) {
    p <- c(inp$pc_p, runif(3000), plogis(seq(-800, 800, length.out = 2000)))
    mu <- rep_len(c(0, 0.5, -3, pi, NaN, 1e6), length(p))
    for (g in names(grids)) out[[g]] <- C(p, mu, grids[[g]]$angles, grids[[g]]$logits)
    out$guard <- c(capture(C(0.5, 0, 1, 1L))$value, capture(C(0.5, double(0), 1, 1))$value)
  } else if (grepl("^Ormat_C_r(vm|lavm)$", routine)) {
    n <- 20000L
    mu <- rep_len(c(0, 0.5, -3, pi, NaN), n)
    for (g in names(grids)) {
      seed_for(routine, g)
      out[[g]] <- with_stream(C(n, mu, grids[[g]]$angles, grids[[g]]$logits))
    }
    seed_for(routine, "zero")
    out$zero <- with_stream(C(0L, double(0), grids$finite$angles, grids$finite$logits))
    out$guard <- c(capture(C(3L, c(0, 0), 1, 1))$value, capture(C(-1L, 0, 1, 1))$value)
  } else if (grepl("^Ormat_C_[dp]pc_", routine)) {
    xl <- cross(inp$pc_x, inp$lambdas)
    for (f in names(flags)) out[[paste0("log", f)]] <- C(xl$a, xl$b, flags[[f]])
    out$empty <- C(double(0), double(0), TRUE)
    out$guard <- c(capture(C(1L, 1, TRUE))$value, capture(C(c(1, 2), 1, TRUE))$value)
  } else if (grepl("^Ormat_C_qpc_", routine)) {
    pl <- cross(inp$pc_p, inp$lambdas)
    out$logF <- C(pl$a, pl$b, FALSE)
    ql <- cross(inp$pc_logp, inp$lambdas)
    out$logT <- C(ql$a, ql$b, TRUE)
    out$logNA <- C(ql$a[1:5000], ql$b[1:5000], NA)
    out$guard <- c(capture(C("a", 1, TRUE))$value, capture(C(c(1, 2), 1, TRUE))$value)
  } else if (grepl("^Ormat_C_rpc_", routine)) {
    n <- 30000L
    for (case in c("mixed", "valid")) {
      lam <- if (case == "mixed") rep_len(inp$lambdas, n) else rep_len(c(0.1, 1, 5, 50, 1e-3), n)
      seed_for(routine, case)
      out[[case]] <- with_stream(C(n, lam))
    }
    seed_for(routine, "zero")
    out$zero <- with_stream(C(0L, double(0)))
    out$guard <- c(capture(C(3L, c(1, 1)))$value, capture(C(-1L, 1))$value)
  } else if (routine == "C_bessel_i") {
    x <- c(inp$angles[is.finite(inp$angles)], 10^seq(-10, 4, length.out = 1500), 1e5, 7e5)
    xi <- c(x, -x, NaN, NA, Inf, -Inf)
    for (nu in c(0, 0.5, 1, 2, 2.5, 10, 50, 100.5, 1000, 12345.6)) {
      for (sc in c(FALSE, TRUE)) {
        r <- capture(C(if (nu == floor(nu)) xi else x, nu, sc))
        out[[sprintf("nu%s_scaled%s", nu, sc)]] <- r$value
        out[[sprintf("nu%s_scaled%s_warnings", nu, sc)]] <- c("", r$warnings)
      }
    }
    out$int_x <- C(c(-3L, 0L, 5L, NA), 2, FALSE)
    out$guard <- c(capture(C("a", 1, FALSE))$value, capture(C(1, -1, FALSE))$value,
                   capture(C(1, c(1, 2), FALSE))$value, capture(C(1, 1, NA))$value)
  } else if (routine == "Ormat_C_rayleigh_law") {
    # The exact Rayleigh laws: a grid of n and of the statistic's distance from its top, on both
    # sides of the series border (1.2) and into the deep tails.
    n <- rep(c(2, 3, 5, 10, 40, 300), each = 9)
    eps <- n * rep(c(1e-9, 0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 1 - 1e-3), times = 6)
    eps <- c(eps, 1.2 * (1 + c(-1e-9, 1e-9)), NaN, NA, 0)
    n <- c(n, 8, 8, 4, 4, 4)
    stat <- n - eps
    for (f in 0:2) {
      out[[sprintf("form%d", f)]] <- C(stat, n, eps, f)
      out[[sprintf("form%d_negative", f)]] <- C(-stat, n, 2 * n - eps, f)
    }
    out$odd_n <- C(c(1, 1, 1), c(2.5, 0, 1e9), c(1.5, -1, 1e9 - 1), 0L)
    out$guard <- c(capture(C(c(1, 2), 1, c(1, 1), 0L))$value, capture(C(1, 1, "a", 0L))$value)
  } else {
    stop("bit-identity: no inputs for routine ", routine, " (", nargs, " arguments)")
  }
  out
}

# The R front end's own work: several orders in one call, warnings collected.
front_end_cases <- function(inp) {
  bi <- Ormathic::bessel_i
  x <- c(inp$angles[seq(1, length(inp$angles), by = 3)], 10^seq(-5, 3, length.out = 300))
  nus <- rep_len(c(0, 1, 2.5, 3, 40), length(x))
  r1 <- capture(bi(x, nus))
  r2 <- capture(bi(x, nus, expon.scaled = TRUE))
  r3 <- capture(bi(-abs(x[1:200]), c(0, 1, 2, 0.5)))
  r4 <- capture(bi(x, 1.5))
  list(multi_nu = r1$value, multi_nu_warnings = c("", r1$warnings),
       multi_nu_scaled = r2$value, multi_nu_scaled_warnings = c("", r2$warnings),
       negative_x = r3$value, negative_x_warnings = c("", r3$warnings),
       empty = bi(double(0), c(1, 2)), one_nu = r4$value, one_nu_warnings = c("", r4$warnings))
}

# The engine routine through a small host (tools/bit-identity-engine.cpp): one binary file per
# command, each taken as one case.
engine_cases <- function(dir) {
  files <- list.files(file.path(dir, "engine"), pattern = "^cmd.*\\.bin$", full.names = TRUE)
  if (length(files) == 0L) stop("bit-identity: the engine driver wrote nothing")
  stats::setNames(lapply(files, function(f) readBin(f, "double", file.size(f) / 8, size = 8L,
                                                    endian = "little")),
                  sub("\\.bin$", "", basename(files)))
}

run <- function(lib, dir) {
  .libPaths(c(lib, .libPaths()))
  suppressPackageStartupMessages(library(Ormathic, lib.loc = lib))
  dir.create(file.path(dir, "results"), recursive = TRUE, showWarnings = FALSE)
  # The interface's 31 rows, which come first in the table; the internal block after them has
  # no fixed results to keep.
  reg <- getDLLRegisteredRoutines("Ormathic")$.Call
  reg <- reg[seq_len(min(length(reg), 31L))]
  inp <- make_inputs()
  grids <- make_grids()
  rows <- list()
  for (r in reg) {
    t0 <- proc.time()[["elapsed"]]
    cs <- cases_for(r$name, r$numParameters, inp, grids)
    for (k in names(cs)) rows[[length(rows) + 1L]] <- write_case(dir, r$name, k, cs[[k]])
    message(sprintf("%-24s %3d cases %9d values %6.2f s", r$name, length(cs),
                    sum(lengths(cs)), proc.time()[["elapsed"]] - t0))
  }
  fe <- front_end_cases(inp)
  for (k in names(fe)) rows[[length(rows) + 1L]] <- write_case(dir, "bessel_i_R", k, fe[[k]])
  if (dir.exists(file.path(dir, "engine"))) {
    ec <- engine_cases(dir)
    for (k in names(ec)) {
      rows[[length(rows) + 1L]] <- write_case(dir, "Ormat_cloglike_lavm", k, ec[[k]])
    }
  }
  tab <- do.call(rbind, rows)
  utils::write.table(tab, file.path(dir, "digests.tsv"), sep = "\t", quote = FALSE,
                     row.names = FALSE)
  message(sprintf("bit-identity: %d cases of %d routines, %.1f million values, in %s",
                  nrow(tab), length(unique(tab$routine)), sum(tab$n) / 1e6, dir))
}

# ---- comparison -----------------------------------------------------------------------------
read_bits <- function(file) {
  raw <- readBin(file, "raw", file.size(file))
  if (length(raw) %% 8L != 0L) return(NULL)
  matrix(raw, nrow = 8L)
}

compare <- function(a, b) {
  ta <- utils::read.delim(file.path(a, "digests.tsv"), stringsAsFactors = FALSE)
  tb <- utils::read.delim(file.path(b, "digests.tsv"), stringsAsFactors = FALSE)
  m <- merge(ta, tb, by = c("routine", "case"), all = TRUE, suffixes = c(".a", ".b"))
  m$same <- !is.na(m$md5.a) & !is.na(m$md5.b) & m$md5.a == m$md5.b
  for (i in which(!m$same)) {
    fa <- file.path(a, "results", sprintf("%s__%s.bin", m$routine[i], m$case[i]))
    fb <- file.path(b, "results", sprintf("%s__%s.bin", m$routine[i], m$case[i]))
    what <- if (!file.exists(fa) || !file.exists(fb)) {
      "present in one run only"
    } else {
      xa <- read_bits(fa)
      xb <- read_bits(fb)
      if (is.null(xa) || is.null(xb) || ncol(xa) != ncol(xb) || grepl("warnings|guard", m$case[i])) {
        "text or length differs"
      } else {
        diff <- which(colSums(xa != xb) > 0L)
        va <- readBin(fa, "double", ncol(xa), size = 8L, endian = "little")
        vb <- readBin(fb, "double", ncol(xb), size = 8L, endian = "little")
        sprintf("%d of %d values differ; first at %d: %s vs %s", length(diff), ncol(xa),
                diff[1], sprintf("%a", va[diff[1]]), sprintf("%a", vb[diff[1]]))
      }
    }
    message(sprintf("DIFFERS %s / %s: %s", m$routine[i], m$case[i], what))
  }
  per <- tapply(m$same, m$routine, all)
  cat(sprintf("%-24s %s\n", names(per), ifelse(per, "identical", "DIFFERENT")), sep = "")
  cat(sprintf("bit-identity: %d of %d routines identical (%d cases compared)\n", sum(per),
              length(per), nrow(m)))
  invisible(all(per))
}

if (mode == "run") {
  run(normalizePath(args[[2]]), args[[3]])
} else if (mode == "compare") {
  ok <- compare(args[[2]], args[[3]])
  quit(status = if (ok) 0 else 1)
} else {
  stop("usage: bit-identity.R run LIB OUTDIR | compare DIR_A DIR_B")
}
