% Transient diffusion into a slab by the method of lines:
%   c_t = c_xx on 0 < x < 1, c_x(0, t) = 0, c(1, t) = 1, c(x, 0) = 0,
% collocated with the slab operators of velm_symmetric at n interior nodes
% and integrated in time with ode45. Against the series solution
%   c = 1 - sum_k 4 (-1)^k / ((2k+1) pi) cos((2k+1) pi x / 2) exp(-(2k+1)^2 pi^2 t / 4)
% at the centre, and the mean concentration against its own series.
n = 8;
[x, L, ~, W] = velm_symmetric (n, 'slab');    % W' * c: the mean over the slab
L = L(1:n, :);
rhs = @(t, c) L * [c; 1];                     % the surface node stays at 1
times = [0 0.02 0.05 0.1 0.2 0.5 1];
options = odeset ('RelTol', 1e-10, 'AbsTol', 1e-12);
[~, C] = ode45 (rhs, times, zeros (n, 1), options);

k = (0:200)';
lambda = (2 * k + 1) * pi / 2;
centre = @(t) 1 - sum (2 * (-1).^k ./ lambda .* exp (-lambda.^2 * t));
mean_c = @(t) 1 - sum (2 ./ lambda.^2 .* exp (-lambda.^2 * t));

% The centre is not a node: interpolate there with velm_interp. The
% solution is a polynomial in u = x^2, so interpolate in u.
at_centre = velm_interp (x.^2, 0);
fprintf ('Transient slab, %d interior nodes, ode45\n\n', n);
fprintf ('%6s %14s %10s %14s %10s\n', 't', 'c(0, t)', 'error', 'mean c', 'error');
worst = 0;
for j = 2:numel (times)
  c = [C(j, :)'; 1];
  t = times(j);
  e1 = at_centre * c - centre (t);
  e2 = W' * c - mean_c (t);
  fprintf ('%6.2f %14.10f %10.1e %14.10f %10.1e\n', t, at_centre * c, e1, W' * c, e2);
  if (t >= 0.05)
    worst = max (worst, max (abs (e1), abs (e2)));
  end
end
% Once the front has passed the first node the error is small.
if (worst > 1e-5)
  error ('transient_slab:inaccurate', 'error %g against the series', worst);
end
