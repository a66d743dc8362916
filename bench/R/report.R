# Turns the outputs of bench/run.sh (bench/out) into bench/RESULTS.md and the PNGs in bench/.
# Each file in bench/R/report/ is one section of the report: the figures and targets it computes
# or the part of RESULTS.md it writes (md_*). They run in this order, in one environment: the
# later ones read the figures and the targets of the earlier ones, and all append to `md`.
source(file.path("bench", "R", "common.R"))
sections <- c("setup", "speed_vm", "speed_wn_kde", "speed_bessel", "accuracy", "lavm_fit", "plots",
              "misses", "md_intro", "md_vm", "md_bessel", "md_pc_engine", "md_lavm_fit", "md_accuracy",
              "md_htests", "md_profiles",
              "md_appendix")
for (s in sections) source(file.path("bench", "R", "report", paste0(s, ".R")), local = TRUE)
writeLines(md, file.path("bench", "RESULTS.md"))
message("wrote bench/RESULTS.md")
