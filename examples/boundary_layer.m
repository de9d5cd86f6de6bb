% A boundary layer: eps y'' + y' = 0 on 0 < x < 1, y(0) = 0, y(1) = 1, with
% eps = 1e-3, whose solution (1 - exp(-x/eps)) / (1 - exp(-1/eps)) rises
% within a few eps of x = 0. One polynomial cannot follow it; Lobatto
% elements on a mesh graded toward the layer can. The system: the equation
% at every node, the continuity rows J at the inner breaks, the boundary
% values at the ends.
ep = 1e-3;
exact = @(x) (1 - exp (-x / ep)) / (1 - exp (-1 / ep));

fprintf ('Boundary layer, eps = %g, Lobatto elements graded toward x = 0\n\n', ep);
fprintf ('%9s %9s %8s %12s\n', 'elements', 'n_inner', 'unknowns', 'max error');
t = linspace (0, 1, 2001)';
errors = [];
for elements = [8 12 16 20]
  n = 8;
  breaks = [0, logspace(log10 (ep / 4), 0, elements)];
  M = velm_mesh (breaks, n, 'lobatto');
  N = numel (M.x);
  S = ep * M.D2 + M.D1;
  S(ismember (M.x, breaks(2:end-1)), :) = M.J;      % y' continuous at the breaks
  S([1 N], :) = sparse ([1 2], [1 N], 1, 2, N);     % y(0) = 0, y(1) = 1
  y = S \ [zeros(N - 1, 1); 1];
  errors(end+1) = max (abs (velm_mesh_interp (M, t) * y - exact (t)));
  fprintf ('%9d %9d %8d %12.2e\n', numel (breaks) - 1, n, N, errors(end));
end
% Geometric convergence in the number of elements; 1e-8 and better at 21.
if (~ (errors(end) < 1e-8 && all (diff (log10 (errors)) < -0.5)))
  error ('boundary_layer:inaccurate', 'errors %s', mat2str (errors, 3));
end
