% Axial dispersion in a tubular reactor of length 2 with a first-order
% reaction and Danckwerts' boundary conditions:
%   D c'' - v c' - k c = 0   on 0 < z < 2,
%   v c - D c' = v c_in at z = 0,   c' = 0 at z = 2,
% on one Lobatto rule of velm_rule on [0, 2]: both ends are nodes, so both
% boundary conditions are rows of the system. Against the exact solution.
len = 2; v = 1; c_in = 1;
pe = 20; da = 2;                     % Peclet v len / D, Damkohler k len / v
D = v * len / pe; k = da * v / len;

% Exact: c = p exp(r1 (z - len)) + q exp(r2 z), r1 > 0 > r2.
r = (v + [1, -1] * sqrt (v^2 + 4 * D * k)) / (2 * D);
M = [(v - D * r(1)) * exp(-r(1) * len), v - D * r(2); r(1), r(2) * exp(r(2) * len)];
pq = M \ [v * c_in; 0];
exact = @(z) pq(1) * exp (r(1) * (z - len)) + pq(2) * exp (r(2) * z);

fprintf ('Danckwerts reactor, Pe = %g, Da = %g, on [0, %g]\n\n', pe, da, len);
fprintf ('%4s %16s %10s %16s %10s\n', 'n', 'outlet c', 'error', 'mean c', 'error');
mean_exact = (pq(1) * (1 - exp (-r(1) * len)) / r(1) + pq(2) * (exp (r(2) * len) - 1) / r(2)) / len;
errors = [];
for n = [4 8 12 16 20 24 28]
  [z, W, A, B] = velm_rule ('lobatto', n, 0, 0, [0 len]);
  Sys = D * B - v * A - k * eye (n + 2);
  rhs = zeros (n + 2, 1);
  Sys(1, :) = v * [1, zeros(1, n + 1)] - D * A(1, :);   rhs(1) = v * c_in;
  Sys(end, :) = A(end, :);
  c = Sys \ rhs;
  errors(end+1) = max (abs (c - exact (z)));
  fprintf ('%4d %16.12f %10.2e %16.12f %10.2e\n', n, c(end), abs (c(end) - exact (len)), ...
           W' * c / len, abs (W' * c / len - mean_exact));
end
% The error falls geometrically; 28 interior nodes reach 1e-11.
if (~ (errors(end) < 1e-11 && all (diff (log (errors(1:5))) < -1)))
  error ('danckwerts:inaccurate', 'errors %s', mat2str (errors, 3));
end
