% The Danckwerts reactor of danckwerts.m at a Peclet number of 10^4,
%   D c'' - v c' - k c^m = 0,  v c - D c' = v c_in at 0,  c' = 0 at L,
% whose concentration bends within about L/Pe of the outlet, by velm_bvp.
% First order (m = 1) against the exact solution; then second order
% (m = 2), where the outlet concentration tends to plug flow's
% c_in / (1 + Da c_in) as 1/Pe.
len = 1; v = 1; c_in = 1;
pe = 1e4; da = 2;
D = v * len / pe; k = da * v / len;
tol = 1e-8;
r = (v + [1, -1] * sqrt (v^2 + 4 * D * k)) / (2 * D);
A = [(v - D * r(1)) * exp(-r(1) * len), v - D * r(2); r(1), r(2) * exp(r(2) * len)];
pq = A \ [v * c_in; 0];
exact = @(z) pq(1) * exp (r(1) * (z - len)) + pq(2) * exp (r(2) * z);

opts = velm_bvpset ('RelTol', tol, 'AbsTol', tol, 'NMax', 100000, 'Vectorized', 'on');
bc = @(ya, yb) [v * ya(1) - D * ya(2) - v * c_in; yb(2)];
solinit = velm_bvpinit (linspace (0, len, 11), @(z) [exp(-da * z); -da * exp(-da * z)]);
fprintf ('Danckwerts reactor, Pe = %g, Da = %g, by velm_bvp, tolerance %g\n\n', pe, da, tol);

first = velm_bvp (@(z, y) [y(2, :); (v * y(2, :) + k * y(1, :)) / D], bc, solinit, opts);
t = [linspace(0, 0.99, 2001), linspace(0.99, len, 4001)];
c = velm_bvp_eval (first, t);
err = max (abs (c(1, :) - exact (t)));
fprintf ('first order:  %5d nodes, outlet c %.12f, max error %.1e\n', numel (first.x), ...
         first.y(1, end), err);
if (~ (first.stats.success && err < 10 * tol))
  error ('danckwerts_mesh:inaccurate', 'first order: error %g', err);
end

second = velm_bvp (@(z, y) [y(2, :); (v * y(2, :) + k * y(1, :) .* y(1, :)) / D], bc, ...
                   solinit, opts);
plug = c_in / (1 + da * c_in);
fprintf ('second order: %5d nodes, outlet c %.12f, plug flow %.12f\n', numel (second.x), ...
         second.y(1, end), plug);
if (~ (second.stats.success && abs (second.y(1, end) - plug) < 10 / pe))
  error ('danckwerts_mesh:inaccurate', 'second order: outlet %g', second.y(1, end));
end
