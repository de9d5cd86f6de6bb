% The demo: a boundary-value problem solved by velm_bvp first, then the
% row-at-a-time functions against the one-call ones, a catalyst slab and
% the three pellet shapes.
%
% y'' = 1.5 y^2 with y(0) = 4, y(1) = 1, as a first-order system; from this
% guess velm_bvp finds the solution 4 / (1 + x)^2.
odefun = @(x, y) [y(2); 1.5 * y(1)^2];
bcfun = @(ya, yb) [ya(1) - 4; yb(1) - 1];
solinit = velm_bvpinit ([0 0.5 1], [4 2 1; -8 -2 -1]);
sol = velm_bvp (odefun, bcfun, solinit, velm_bvpset ('RelTol', 1e-10));
xs = linspace (0, 1, 101);
err = max (abs (velm_bvp_eval (sol, xs, 1) - 4 ./ (1 + xs).^2));
fprintf ('velm_bvp: y'''' = 1.5 y^2, y(0) = 4, y(1) = 1 on %d nodes\n', numel (sol.x));
fprintf ('  y(0.5) = %.15f, exact 16/9 = %.15f; largest error over [0, 1] %.1e\n', ...
         velm_bvp_eval (sol, 0.5, 1), 16 / 9, err);
if (err > 1e-8)
  error ('velm_demo: the boundary-value solution is off by %g', err);
end
fprintf ('\n');
road
fprintf ('\n');
slab_first_order
fprintf ('\n');
pellets
