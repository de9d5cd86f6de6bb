% A spherical catalyst pellet at a Thiele modulus of 100: y'' + (2/x) y' =
% phi^2 y, y'(0) = 0, y(1) = 1, whose profile lives within a few 1/phi of
% the surface. Lobatto elements graded toward the surface; the effectiveness
% factor from the surface flux, 3 y'(1) / phi^2, and from the volume
% average, 3 int y x^2 dx, against 3 (phi coth(phi) - 1) / phi^2.
phi = 100;
eta = 3 * (phi * coth (phi) - 1) / phi^2;
fprintf ('Sphere, phi = %g: error of the effectiveness factor\n\n', phi);
fprintf ('%9s %8s %12s %12s\n', 'elements', 'unknowns', 'flux', 'average');
errors = [];
for elements = [4 6 8 10]
  breaks = [0, 1 - fliplr(logspace(log10 (0.25 / phi), 0, elements)), 1];
  breaks = unique (breaks);
  M = velm_mesh (breaks, 8, 'lobatto');
  N = numel (M.x);
  x = M.x;
  S = M.D2 + spdiags (2 ./ x, 0, N, N) * M.D1 - phi^2 * speye (N);
  S(1, :) = M.D1(1, :);                                   % y'(0) = 0 (the row at x = 0)
  S(ismember (x, breaks(2:end-1)), :) = M.J;
  S(N, :) = sparse (1, N, 1, 1, N);                       % y(1) = 1
  y = S \ [zeros(N - 1, 1); 1];
  flux = 3 * (M.D1(N, :) * y) / phi^2;
  average = 3 * M.W' * (x.^2 .* y);
  errors(end+1, :) = abs ([flux, average] - eta) / eta;
  fprintf ('%9d %8d %12.2e %12.2e\n', numel (breaks) - 1, N, errors(end, :));
end
% Ten graded elements give the flux to 1e-9; the volume average, from the
% nodal values, converges more slowly (the values at the breaks, which the
% flux uses, are the most accurate).
if (errors(end, 1) > 1e-9 || errors(end, 2) > 1e-6)
  error ('pellet_mesh:inaccurate', 'relative errors %s', mat2str (errors(end, :), 3));
end
