% Stiff decay, y' = -lambda y with lambda = 1e4 on 0 < t < 1, y(0) = 1, on
% a Radau mesh of equal elements with n collocation points each (the right
% Radau points, n_interior = n - 1). The equations: y(0) = 1, and
% D1 y = -lambda y at every node after the first. The error at the element
% ends falls as h^(2n - 1) once lambda h is below 1.
lambda = 1e4;
fprintf ('y'' = -%g y on a Radau mesh: largest error at the element ends\n\n', lambda);
fprintf ('%3s %9s %12s %8s\n', 'n', 'elements', 'error', 'order');
for n = [2 3]
  errors = [];
  counts = [10000 20000 40000];
  for elements = counts
    breaks = linspace (0, 1, elements + 1);
    M = velm_mesh (breaks, n - 1, 'radau');
    N = numel (M.x);
    S = M.D1 + lambda * speye (N);
    S(1, :) = sparse (1, 1, 1, 1, N);
    y = S \ [1; zeros(N - 1, 1)];
    ends = ismember (M.x, breaks);
    errors(end+1) = max (abs (y(ends) - exp (-lambda * M.x(ends))));
    order = NaN;
    if (numel (errors) > 1)
      order = log2 (errors(end-1) / errors(end));
    end
    fprintf ('%3d %9d %12.3e %8.2f\n', n, elements, errors(end), order);
  end
  if (abs (order - (2 * n - 1)) > 0.3)
    error ('radau_decay:order', 'order %g with %d points, expected %d', order, n, 2 * n - 1);
  end
end
