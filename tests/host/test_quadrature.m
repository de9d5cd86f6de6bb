rand ("seed", 20261222);
% velm_quadrature integrates against x^beta (1 - x)^alpha: exactly, to
% rounding, for degree below n on any node set, and to degree
% 2 n_interior + with_zero + with_one - 1 on the matching Gauss, Radau and
% Lobatto sets. Moments are Beta functions.
%
% Tolerance: each weight carries a few rounding errors from the Gauss rule,
% the Beta function and the sum of m terms, so the relative error of W' * f
% is O(m eps) times sum |W_j f_j| / |integral|; that ratio is at most a
% modest constant for the sets below. The Gauss nodes themselves are off by
% up to (2 + m/4) eps (see the core tests), which the same factor covers.
moment = @(k, a, b) beta (b + k + 1, a + 1);
checked = 0;
for ab = [0 0; 1 1; 0.5 -0.5; -0.75 2.5; 3 0; -0.5 -0.5; 9.5 4]'
  alpha = ab(1);
  beta = ab(2);
  for n = [0 1 2 3 5 8 13 21 34 49]
    for flags = [0 0; 0 1; 1 0; 1 1]'
      wz = flags(1);
      wo = flags(2);
      % The matching set: its interior zeros are the Radau or Lobatto points.
      x = velm_matrices (n, wz, wo, alpha + wo, beta + wz);
      nt = numel (x);
      W = velm_quadrature (x, alpha, beta);
      top = 2 * n + wz + wo - 1;
      for k = 0:top
        exact = moment (k, alpha, beta);
        got = W' * x.^k;
        scale = abs (W)' * abs (x.^k);
        tol = 16 * (nt + 4) * eps * scale;
        assert (abs (got - exact) <= tol, ...
                "alpha %g beta %g n %d flags %d%d: x^%d gives %.17g, exact %.17g", ...
                alpha, beta, n, wz, wo, k, got, exact);
        checked += 1;
      end
    end
  end
end

% Unrelated node sets: equispaced, Chebyshev and shuffled, exact for degree
% below n. These weights can be large and of both signs, which the scale
% sum |W_j x_j^k| accounts for.
for n = [1 2 4 7 12 20]
  sets = {linspace(0, 1, n), (1 - cos(pi * (2 * (1:n) - 1) / (2 * n))) / 2, ...
          0.1 + 0.8 * rand(1, n), [0.7, linspace(0.05, 0.6, n - 1)]};
  for s = 1:numel (sets)
    x = sets{s}(:);
    for ab = [0 0; 2 0.5; -0.5 1]'
      W = velm_quadrature (x, ab(1), ab(2));
      for k = 0:n - 1
        exact = moment (k, ab(1), ab(2));
        tol = 16 * (n + 4) * eps * (abs (W)' * abs (x.^k));
        assert (abs (W' * x.^k - exact) <= tol, "set %d n %d: x^%d", s, n, k);
        checked += 1;
      end
    end
  end
end

% The weights sum to B(beta + 1, alpha + 1), and kind 3 of velm3 stays the
% interior-only normalised Gauss weights: on a Lobatto set it is not the
% Lobatto rule.
[x, ~, ~, w] = velm_matrices (3, 1, 1, 1, 1);
W = velm_quadrature (x, 0, 0);
assert (abs (sum (W) - 1) <= 8 * eps);
assert (w(1) == 0 && w(end) == 0);
assert (abs (w' * x.^2 - 1 / 3) > 0.01);
assert (abs (W' * x.^2 - 1 / 3) <= 8 * eps);
printf ("%d moments checked\n", checked);
