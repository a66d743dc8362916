// The lavm regression with one random intercept, with the priors of lavm_fit: the reference
// posterior that bench/R/lavm_fit_stan.R samples at length. The likelihood is the engine routine's
// command 3 (src/engine_links.cpp), the prior of theta = log(kappa) its command 2 with base model
// kappa = infinity (src/engine_prior.cpp). Every term keeps its constants, so that the bench can
// hold log_prob equal to the same density computed by the package in R.
functions {
  // log(I0(kappa)) - kappa. Boost's I0 overflows near kappa = 713, and this Stan has no log form:
  // above 500 the asymptotic series e^k / sqrt(2 pi k) * sum_j ((2j-1)!!)^2 / (j! (8k)^j), whose
  // first omitted term (j = 6) is below 4e-17 there.
  real log_i0e(real kappa) {
    if (kappa < 500) return log(modified_bessel_first_kind(0, kappa)) - kappa;
    {
      real b = 1 / (8 * kappa);
      return -0.5 * log(2 * pi() * kappa)
             + log1p(b * (1 + b * (4.5 + b * (37.5 + b * (459.375 + b * 7441.875)))));
    }
  }

  // log density of theta = log(kappa) under the PC prior with base model kappa = infinity:
  // log(lambda) - lambda d + log|d'(kappa)| + theta, d = sqrt(1 - A), A = I1/I0,
  // |d'| = A' / (2 d), A' = 1 - A^2 - A/kappa.
  real pc_vminf_theta_lpdf(real theta, real lambda) {
    real kappa = exp(theta);
    real d;
    real log_dp;
    if (kappa < 1e-6) {
      // A = kappa/2 - kappa^3/16 + ..., A/kappa = 1/2 - kappa^2/16: no 0/0 at tiny kappa.
      real a = kappa / 2;
      d = sqrt(1 - a);
      log_dp = log(0.5 - a * a + kappa * kappa / 16) - log2() - log(d);
    } else if (kappa < 500) {
      real a = modified_bessel_first_kind(1, kappa) / modified_bessel_first_kind(0, kappa);
      d = sqrt(1 - a);
      log_dp = log(1 - a * a - a / kappa) - log2() - log(d);
    } else {
      // The engine's expansions of log d and log A' in b = 1/kappa (vm_distance.h); where I0
      // still fits they agree with the exact form to 1e-10 at kappa = 500.
      real b = 1 / kappa;
      real f = -0.5 * log2() - 0.5 * theta
               + b * (0.125 + b * (0.109375 + b * (0.16666666666666666
                                                   + b * (0.34912109375 + b * 0.915625))));
      real log_ap = -log2() - 2 * theta
                    + b * (0.5 + b * (0.625 + b * (1.2291666666666667
                                                  + b * (3.171875 + b * 9.95546875))));
      d = exp(f);
      log_dp = log_ap - log2() - f;
    }
    return log(lambda) - lambda * d + log_dp + theta;
  }
}
data {
  int<lower=1> N;
  int<lower=1> P;
  int<lower=1> G;
  int<lower=0, upper=2> link;   // 0 tangent-half-angle, 1 logit, 2 probit
  // The angle on the link's own line, made in R as the engine makes it: tan(y/2) (y held inside
  // +-(pi - 1e-12)), qlogis(g) or qnorm(g) with g = (y + pi) / (2 pi).
  vector[N] yt;
  matrix[N, P - 1] X;           // the covariates; beta[1] is the intercept
  int<lower=1, upper=G> group[N];
  real<lower=0> fixed_prec;
  real<lower=0> lambda_kappa;   // rate of the PC prior of kappa
  real<lower=0> lambda_sigma;   // rate of the exponential prior of sigma
}
transformed data {
  // log(dphi/dy) splits into a part in y alone and a part in (y, eta); the first is here.
  real log2pi = log(2 * pi());
  real y_part;
  if (link == 0) {
    y_part = sum(log1p(square(yt)));
  } else if (link == 1) {
    y_part = -sum(log_inv_logit(yt) + log1m_inv_logit(yt));
  } else {
    y_part = 0.5 * dot_self(yt);
  }
}
parameters {
  vector[P] beta;
  real theta;
  real<lower=0> sigma;
  // The groups' own intercepts beta[1] + u (unit Jacobian, the same posterior). With 20
  // angles a group each is pinned by its data; sampling beta[1] and u instead leaves them to
  // trade along a narrow ridge (intercept ESS about 5 % of the draws), u = sigma z worse still.
  vector[G] icpt;
}
model {
  real kappa = exp(theta);
  vector[N] s = yt - (X * beta[2:P] + icpt[group]);
  real ll;
  if (link == 0) {
    // phi = 2 atan(s): kappa cos(phi) - kappa = -2 kappa s^2 / (1 + s^2), dphi/dy carries 1/(1 + s^2).
    vector[N] m = square(s);
    ll = -2 * kappa * sum(m ./ (1 + m)) - sum(log1p(m));
  } else if (link == 1) {
    // phi = 2 pi p - pi with p = plogis(s): sin^2(phi/2) = cos^2(pi p), dphi/dy carries p (1 - p).
    ll = -2 * kappa * dot_self(cos(pi() * inv_logit(s)))
         + sum(log_inv_logit(s) + log1m_inv_logit(s));
  } else {
    // p = Phi(s); dphi/dy carries the normal density at s.
    ll = -2 * kappa * dot_self(cos(pi() * Phi(s))) - 0.5 * dot_self(s);
  }
  target += ll + y_part - N * (log2pi + log_i0e(kappa));
  target += pc_vminf_theta_lpdf(theta | lambda_kappa);
  target += normal_lpdf(beta | 0, 1 / sqrt(fixed_prec));
  target += exponential_lpdf(sigma | lambda_sigma);
  target += normal_lpdf(icpt | beta[1], sigma);
}
generated quantities {
  real kappa = exp(theta);
}
