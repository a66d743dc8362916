# RESULTS.md: appendix.
w("## Appendix: Bessel grid points where a peer is more accurate than us")
w("")
if (!is.null(peer_better)) {
  pb <- peer_better[order(-peer_better$err_ours), ]
  w(nrow(pb), " (point, form, peer) pairs out of ", sum(acc$set == "bessel" & acc$impl == "ours") * 2,
    ". Most differ by an ulp or two; those where ours is above 1e-15 come first.")
  w("")
  table_md(data.frame(x = signif(pb$x, 8), nu = signif(pb$nu, 8), Region = pb$region, Form = pb$key3,
                      Peer = pb$peer, `ours` = fmt_e(pb$err_ours), `peer` = fmt_e(pb$err_peer), check.names = FALSE))
}
