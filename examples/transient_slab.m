% Transient diffusion into a slab by the method of lines:
%   c_t = c_xx on 0 < x < 1, c_x(0, t) = 0, c(1, t) = 1, c(x, 0) = 0,
% with velm_pdepe: Lobatto elements of degree 6 between five breaks in
% space, BDF formulas with error control in time. Against the series
% solution
%   c = 1 - sum_k 4 (-1)^k / ((2k+1) pi) cos((2k+1) pi x / 2) exp(-(2k+1)^2 pi^2 t / 4)
% at the centre, and the mean concentration against its own series.
breaks = linspace (0, 1, 5);
times = [0 0.02 0.05 0.1 0.2 0.5 1];
pdefun = @(x, t, c, dcdx) deal (1, dcdx, 0);
icfun = @(x) 0;
bcfun = @(xl, cl, xr, cr, t) deal (0, 1, cr - 1, 0);   % no flux at 0, c = 1 at 1
options = odeset ('RelTol', 1e-9, 'AbsTol', 1e-11);
options.Degree = 6;
[C, info] = velm_pdepe (0, pdefun, icfun, bcfun, breaks, times, options);

k = (0:200)';
lambda = (2 * k + 1) * pi / 2;
centre = @(t) 1 - sum (2 * (-1).^k ./ lambda .* exp (-lambda.^2 * t));
mean_c = @(t) 1 - sum (2 ./ lambda.^2 .* exp (-lambda.^2 * t));

% The centre is a break, so C holds it. The mean is the integral of the
% elements' polynomials: their nodes are Lobatto nodes, so the Lobatto
% weights of each element (velm_rule) integrate them exactly.
degree = options.Degree;
W = zeros (numel (info.meshes.x), 1);
for e = 1:numel (breaks) - 1
  [~, w] = velm_rule ('lobatto', degree - 1, 0, 0, breaks(e:e + 1));
  nodes = (e - 1) * degree + (1:degree + 1);
  W(nodes) = W(nodes) + w;
end
fprintf ('Transient slab, %d elements of degree %d (%d nodes), velm_pdepe\n\n', ...
         numel (breaks) - 1, degree, numel (W));
fprintf ('%6s %14s %10s %14s %10s\n', 't', 'c(0, t)', 'error', 'mean c', 'error');
worst = 0;
for j = 2:numel (times)
  t = times(j);
  mean_here = info.values{j} * W;
  e1 = C(j, 1) - centre (t);
  e2 = mean_here - mean_c (t);
  fprintf ('%6.2f %14.10f %10.1e %14.10f %10.1e\n', t, C(j, 1), e1, mean_here, e2);
  if (t >= 0.05)
    worst = max (worst, max (abs (e1), abs (e2)));
  end
end
fprintf ('\n%d steps, %d residual evaluations\n', info.stats.nsteps, ...
         info.stats.nresiduals);
% Once the front has passed the first elements the error is small.
if (worst > 1e-8)
  error ('transient_slab:inaccurate', 'error %g against the series', worst);
end
