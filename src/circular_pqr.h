// Distribution functions and quantiles of the cardioid and wrapped Cauchy laws, from their closed
// forms. Both laws are symmetric about mu, so with d = theta - mu reduced to [-pi, pi) exactly
// (a double-double, angle_diff), the upper tail is the lower tail at -d: only L(d) = P[D <= d]
// is evaluated, and from the side of the cut -pi when d <= 0, where it is small, through
// e = pi + d formed in double-double. Nothing is computed as 1 - p. Free of R.
#ifndef ORMATHIC_CIRCULAR_PQR_H
#define ORMATHIC_CIRCULAR_PQR_H

namespace ormathic {

// theta - mu as hi + lo on the circle cut at -pi (the cut where pvm places it): a difference
// whose double part reaches the double pi, or lies below the true -pi, is the lower end -pi
// (lo = 0). NaN parts when the difference is not finite.
struct AngleDD {
  double hi;
  double lo;
};
AngleDD angle_diff(double theta, double mu);

enum class CircLawKind { kCardioid, kWrappedCauchy };

// P[Theta <= q] (lower_tail) or P[Theta > q], or its log; rho already checked to lie in the
// law's range. NaN when q - mu is not finite or any argument is NaN.
double circ_cdf(CircLawKind law, double q, double mu, double rho, bool lower_tail, bool log_p);

// The quantile at p (plain or log, either tail) for p already checked to be a probability,
// mu finite and rho in range; in [mu - pi, mu + pi].
double circ_quantile(CircLawKind law, double p, double mu, double rho, bool lower_tail, bool log_p);

// e - sin(e) for e >= 0, without cancellation near 0.
double e_minus_sin(double e);

}  // namespace ormathic

#endif
