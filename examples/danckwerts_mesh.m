% The Danckwerts reactor of danckwerts.m at a Peclet number of 1000: the
% concentration bends within about L/Pe of the outlet, where c' = 0. On
% Lobatto elements graded toward the outlet; against the exact solution.
len = 1; v = 1; c_in = 1;
pe = 1000; da = 2;
D = v * len / pe; k = da * v / len;
r = (v + [1, -1] * sqrt (v^2 + 4 * D * k)) / (2 * D);
A = [(v - D * r(1)) * exp(-r(1) * len), v - D * r(2); r(1), r(2) * exp(r(2) * len)];
pq = A \ [v * c_in; 0];
exact = @(z) pq(1) * exp (r(1) * (z - len)) + pq(2) * exp (r(2) * z);

fprintf ('Danckwerts reactor, Pe = %g, Da = %g, elements graded toward the outlet\n\n', pe, da);
fprintf ('%9s %8s %12s %14s\n', 'elements', 'unknowns', 'max error', 'outlet c');
t = linspace (0, len, 4001)';
errors = [];
for elements = [6 10 14]
  breaks = unique ([0, len - fliplr(logspace(log10 (len / (4 * pe)), 0, elements)) * len, len]);
  M = velm_mesh (breaks, 8, 'lobatto');
  N = numel (M.x);
  S = D * M.D2 - v * M.D1 - k * speye (N);
  rhs = zeros (N, 1);
  S(ismember (M.x, breaks(2:end-1)), :) = M.J;
  S(1, :) = v * sparse (1, 1, 1, 1, N) - D * M.D1(1, :);   rhs(1) = v * c_in;
  S(N, :) = M.D1(N, :);                                     % c' = 0 at the outlet
  c = S \ rhs;
  errors(end+1) = max (abs (velm_mesh_interp (M, t) * c - exact (t)));
  fprintf ('%9d %8d %12.2e %14.10f\n', numel (breaks) - 1, N, errors(end), c(end));
end
if (~ (errors(end) < 1e-9 && errors(2) < errors(1) / 10))
  error ('danckwerts_mesh:inaccurate', 'errors %s', mat2str (errors, 3));
end
