% Catalyst slab with a second-order reaction, y'' = phi^2 y^2, y'(0) = 0,
% y(1) = 1: a nonlinear problem, solved by Newton's method on the
% collocation equations. Without a closed form, the table compares with the
% solution on 20 interior nodes; for large phi the effectiveness factor
% approaches sqrt(2/3) / phi.
fprintf ('Catalyst slab, second-order reaction y'''' = phi^2 y^2\n\n');
fprintf ('%5s %4s %18s %12s %8s\n', 'phi', 'n', 'effectiveness', 'vs n = 20', 'Newton');
for phi = [1 5 20]
  reference = pellet_collocation (20, phi, 2, 1);
  % Two interior nodes cannot follow the steep profile at phi = 20.
  for n = unique ([2 + 2 * (phi > 10), 4, 6, 8, 12, 16])
    [eta, ~, ~, ~, iterations] = pellet_collocation (n, phi, 2, 1);
    fprintf ('%5d %4d %18.15f %12.2e %8d\n', phi, n, eta, abs (eta - reference), iterations);
  end
  fprintf ('%5d %4d %18.15f   (large-phi limit sqrt(2/3)/phi = %.6f)\n\n', phi, 20, ...
           reference, sqrt (2 / 3) / phi);
end
