% Interpolation between the nodes with velm_interp: f(x) = exp(-x) sin(3x)
% from its values at the nodes of the Lobatto rule of velm_rule,
% checked on a fine grid. The error falls geometrically with the number of
% nodes.
f = @(x) exp (-x) .* sin (3 * x);
t = linspace (0, 1, 201)';
fprintf ('Interpolation of exp(-x) sin(3x) on 201 points of [0, 1]\n\n');
fprintf ('%8s %14s\n', 'n_total', 'max error');
for n = [1 2 4 6 8 10 12 14]
  x = velm_rule ('lobatto', n);
  err = max (abs (velm_interp (x, t) * f (x) - f (t)));
  fprintf ('%8d %14.2e\n', numel (x), err);
end
