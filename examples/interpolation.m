% Interpolation between the nodes with velm2: f(x) = exp(-x) sin(3x) from
% its values at the nodes (interior Gauss points and both ends), checked on
% a fine grid. The error falls geometrically with the number of nodes.
f = @(x) exp (-x) .* sin (3 * x);
grid = linspace (0, 1, 201);
printf ("Interpolation of exp(-x) sin(3x) on 201 points of [0, 1]\n\n");
printf ("%8s %14s\n", "n_total", "max error");
for n = [1 2 4 6 8 10 12 14]
  [d1, ~, ~, x] = velm1 (n, 1, 1, 0, 0);
  nt = numel (x);
  err = 0;
  for t = grid
    w = velm2 (nt, nt, t, x, d1);
    err = max (err, abs (w' * f (x) - f (t)));
  end
  printf ("%8d %14.2e\n", nt, err);
end
