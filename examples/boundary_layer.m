% A boundary layer: eps y'' + y' = 0 on 0 < x < 1, y(0) = 0, y(1) = 1,
% whose solution (1 - exp(-x/eps)) / (1 - exp(-1/eps)) rises within a few
% eps of x = 0, solved by velm_bvp from five points and a straight-line
% guess, down to eps = 1e-5. The solver grades its mesh toward the layer;
% the error is measured against the exact solution on a grid graded the
% same way, and stays within the tolerance.
tol = 1e-8;
opts = velm_bvpset ('RelTol', tol, 'AbsTol', tol, 'NMax', 100000, 'Vectorized', 'on');
fprintf ('Boundary layer eps y'''' + y'' = 0 by velm_bvp, tolerance %g\n\n', tol);
fprintf ('%8s %6s %9s %10s %10s\n', 'eps', 'nodes', 'elements', 'max error', 'estimate');
for ep = [1e-3 1e-4 1e-5]
  solinit = velm_bvpinit (linspace (0, 1, 5), @(x) [x; 1]);
  sol = velm_bvp (@(x, y) [y(2, :); -y(2, :) / ep], @(ya, yb) [ya(1); yb(1) - 1], ...
                  solinit, opts);
  t = [linspace(0, 20 * ep, 4001), linspace(20 * ep, 1, 4001)];
  exact = expm1 (-t / ep) / expm1 (-1 / ep);
  y = velm_bvp_eval (sol, t);
  err = max (abs (y(1, :) - exact) ./ (1 + abs (exact)));
  fprintf ('%8.0e %6d %9d %10.1e %10.1e\n', ep, numel (sol.x), numel (sol.degrees), err, ...
           sol.error(1));
  if (~ (sol.stats.success && err <= tol))
    error ('boundary_layer:inaccurate', 'eps = %g: error %g, %s', ep, err, sol.stats.message);
  end
end
