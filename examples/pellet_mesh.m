% A spherical catalyst pellet at a Thiele modulus of 500 with
% Langmuir-Hinshelwood kinetics,
%   y'' + (2/x) y' = phi^2 r(y),  r(y) = y / (1 + K y)^2,  y'(0) = 0,  y(1) = 1,
% by velm_bvp: the first-order system [y; y'] with the singular term
% S = [0 0; 0 -2], from the profile exp(phi (x - 1)) that a steep pellet
% suggests. The effectiveness factor 3 y'(1) / (phi^2 r(1)) approaches its
% large-phi limit 3 sqrt(2 int_0^1 r) / (phi r(1)) as 1/phi.
K = 1;
rate = @(y) y ./ ((1 + K * y) .* (1 + K * y));
integral = (log (1 + K) + 1 / (1 + K) - 1) / K^2;
opts = velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-8, 'NMax', 100000, 'Vectorized', 'on', ...
                    'SingularTerm', [0 0; 0 -2]);
fprintf ('Sphere, Langmuir-Hinshelwood r = y / (1 + %g y)^2: effectiveness factor\n\n', K);
fprintf ('%6s %6s %16s %16s %11s\n', 'phi', 'nodes', 'eta', 'large-phi limit', 'difference');
for phi = [50 500 5000]
  solinit = velm_bvpinit (linspace (0, 1, 11), @(x) [exp(phi * (x - 1)); phi * exp(phi * (x - 1))]);
  sol = velm_bvp (@(x, y) [y(2, :); phi^2 * rate(y(1, :))], @(ya, yb) [ya(2); yb(1) - 1], ...
                  solinit, opts);
  eta = 3 * sol.y(2, end) / (phi^2 * rate (1));
  limit = 3 * sqrt (2 * integral) / (phi * rate (1));
  fprintf ('%6g %6d %16.12f %16.12f %11.2e\n', phi, numel (sol.x), eta, limit, eta / limit - 1);
  if (~ (sol.stats.success && abs (eta / limit - 1) < 2 / phi))
    error ('pellet_mesh:inaccurate', 'phi = %g: eta %g, %s', phi, eta, sol.stats.message);
  end
end
