% Heat through a wall of two layers, written as a bvp4c multipoint problem:
% -(k u')' = exp(x) on [0, 1], k = 1 in the layer [0, 0.4] and k = 4 in
% [0.4, 1], u(0) = u(1) = 0, with the temperature u and the flux q = k u'
% continuous at the interface. As a first-order system, y = [u; q]:
%   u' = q / k,   q' = -exp(x).
% The repeated point 0.4 in the guess splits [0, 1] into the two regions;
% odefun gets the region, bcfun the values at both ends of each region.
% The flux is q = C - exp(x) throughout, and u is exp(x) plus a line in
% each layer.
fprintf ('Heat through two layers, k = 1 and 4, interface at x = 0.4\n');
k = [1 4];
xi = 0.4;
C = (k(1) * (exp (1) - exp (xi)) - k(2) * (1 - exp (xi))) / (k(2) * xi + k(1) * (1 - xi));
exact = @(x) (x <= xi) .* (1 - exp (x) + C * x) / k(1) + ...
             (x > xi) .* (exp (1) - exp (x) + C * (x - 1)) / k(2);

odefun = @(x, y, region) [y(2) / k(region); -exp(x)];
% yl(:, r) and yr(:, r): the left and right ends of region r.
bcfun = @(yl, yr) [yl(1, 1)                 % u(0) = 0
                   yr(1, 2)                 % u(1) = 0
                   yr(1, 1) - yl(1, 2)      % u continuous at 0.4
                   yr(2, 1) - yl(2, 2)];    % the flux continuous at 0.4
solinit = velm_bvpinit ([0 0.2 0.4 0.4 0.7 1], [0 0]);
sol = velm_bvp (odefun, bcfun, solinit, velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-10));

% sol.x holds the interface twice, the end of one region and the start of
% the next, as bvp4c's does.
at = find (sol.x == xi);
fprintf ('  %d nodes, the interface at nodes %d and %d\n', numel (sol.x), at(1), at(2));
xs = linspace (0, 1, 11);
u = velm_bvp_eval (sol, xs);
err = max (abs (u(1, :) - exact (xs)));
fprintf ('  largest error of the temperature at 11 points: %.2e\n', err);
% At the interface velm_bvp_eval gives the mean of the two layers' limits:
% u' jumps there from q / 1 to q / 4.
[~, slope] = velm_bvp_eval (sol, xi);
q = C - exp (xi);
fprintf ('  u''(0.4) from the left %.6f, the right %.6f, their mean %.6f\n', q / k(1), ...
         q / k(2), slope(1));
assert (err < 1e-8);
assert (abs (slope(1) - (q / k(1) + q / k(2)) / 2) < 1e-7);
