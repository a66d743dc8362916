# Named constants of the R code, defined once (collated before every file that reads them at
# load time). The compiled side has its own in src/constants.h.

# pi as the double nearest it, and the part of pi beyond it: pi = .pi_d + .pi_lo to about 1e-32.
# Angles near the ends of the circle are measured from the true -pi through the two parts.
.pi_d <- 3.141592653589793
.pi_lo <- 1.2246467991473532e-16
.two_pi <- 6.283185307179586
.log_2pi <- 1.8378770664093456
.log_2 <- 0.6931471805599453

# 2 pi in three parts (Cody and Waite), the first two of 30 bits, so that k times either is exact
# for |k| < 2^22 and 2 pi = sum to about 1e-33.
.two_pi_parts <- local({
  p1 <- round(.two_pi * 2^27) / 2^27
  p2 <- round((.two_pi - p1) * 2^57) / 2^57
  c(p1, p2, ((.two_pi - p1) - p2) + 2 * .pi_lo)
})
