% A stiff decay towards a steady profile,
%   u_t = u_xx + lambda (cos(pi x) - u) on 0 < x < 1, u_x = 0 at both ends,
%   u(x, 0) = 0, with lambda = 1e4:
%   u = lambda / (lambda + pi^2) (1 - exp(-(lambda + pi^2) t)) cos(pi x).
% The decay rate 1e4 makes the problem stiff: an explicit method would
% need steps below 2 / lambda for as long as it runs, 5000 of them to
% t = 1, while velm_pdepe's implicit BDF formulas take steps as long as
% the accuracy allows. Their order shows in what a tighter tolerance
% costs: with MaxOrder q the error falls as steps^-q, so cutting it a
% hundredfold takes 100^(1/q) times the steps: 100 at order 1, 10 at 2.
% The profile is smooth: elements of degree 8 make the error in space
% negligible, and what remains is the error in time.
lambda = 1e4;
rate = lambda + pi^2;
pdefun = @(x, t, u, dudx) deal (ones (size (x)), dudx, lambda * (cos (pi * x) - u));
icfun = @(x) zeros (size (x));
bcfun = @(xl, ul, xr, ur, t) deal (0, 1, 0, 1);
x = linspace (0, 1, 5);
t = [0 1e-4 1e-3 1e-2 0.1 1];
exact = (lambda / rate) * (1 - exp (-rate * t')) * cos (pi * x);

fprintf ('u_t = u_xx + %g (cos(pi x) - u) to t = 1: steps and largest error\n\n', lambda);
fprintf ('%9s %8s %7s %10s %8s\n', 'MaxOrder', 'RelTol', 'steps', 'error', 'order');
orders = [1 2 5];
slopes = zeros (size (orders));
for i = 1:numel (orders)
  steps = [];
  errors = [];
  for tol = [1e-4 1e-6]
    options = odeset ('RelTol', tol, 'AbsTol', tol / 100, 'MaxOrder', orders(i), ...
                      'Vectorized', 'on');
    options.Degree = 8;
    [sol, info] = velm_pdepe (0, pdefun, icfun, bcfun, x, t, options);
    steps(end+1) = info.stats.nsteps;
    errors(end+1) = max (abs (sol(:) - exact(:)));
    fprintf ('%9d %8.0e %7d %10.2e', orders(i), tol, steps(end), errors(end));
    if (numel (steps) > 1)
      % The slope of log error against log steps.
      order = log (errors(1) / errors(2)) / log (steps(2) / steps(1));
      fprintf (' %8.2f', order);
    end
    fprintf ('\n');
  end
  slopes(i) = order;
end
fprintf ('\nan explicit method: at least %d steps\n', ceil (lambda / 2));
% RelTol bounds the error of each step; the error at the end is what the
% steps add up to, the more of them the lower the order. First and second
% order show as such; order 5 (variable, from 1 up) takes the fewest
% steps and is within the tolerance.
if (abs (slopes(1) - 1) > 0.3 || abs (slopes(2) - 2) > 0.5 || slopes(3) < 3)
  error ('stiff_decay:order', 'orders %s, expected about 1, 2 and above 3', mat2str (slopes, 3));
end
if (steps(end) > 500 || errors(end) > 1e-6)
  error ('stiff_decay:order5', '%d steps, error %g at order 5', steps(end), errors(end));
end
