% The S-curve of a non-isothermal catalyst pellet,
%   y'' + ((a - 1)/x) y' = phi^2 y exp(gamma beta (1 - y) / (1 + beta (1 - y))),
%   y'(0) = 0, y(1) = 1, gamma = 20, beta = 0.4,
% for the slab (a = 1) and the sphere (a = 3, the singular term), followed
% by velm_continuation in the Thiele modulus phi from 0.01 to 3 through the
% ignition and the extinction folds. The effectiveness factor
% eta = a y'(1) / phi^2 along both curves is plotted to a PNG in the
% temporary folder, without a display.
g = 20; be = 0.4;
odefun = @(x, y, p) [y(2, :); p^2 * y(1, :) .* exp (g * be * (1 - y(1, :)) ./ (1 + be * (1 - y(1, :))))];
bcfun = @(ya, yb, p) [ya(2); yb(1) - 1];
solinit = velm_bvpinit (linspace (0, 1, 5), [1; 0], 0.01);
fprintf ('Non-isothermal pellet, gamma = %g, beta = %g: folds of the S-curve\n\n', g, be);
curves = {};
names = {'slab', 'sphere'};
for a = [1 3]
  opts = velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-8, 'NMax', 100000, 'Vectorized', 'on');
  if (a == 3)
    opts.SingularTerm = [0 0; 0 -2];
  end
  branch = velm_continuation (odefun, bcfun, solinit, 1, [0.005 3], opts);
  folds = branch.folds;
  fprintf ('%-7s %4d points, folds at phi = %.12f and %.12f\n', names{(a + 1) / 2}, ...
           numel (branch.lam), folds(1), folds(end));
  if (~ (branch.success && numel (folds) == 2 && folds(1) > folds(2)))
    error ('pellet_s_curve:folds', '%s: %s', names{(a + 1) / 2}, branch.message);
  end
  phi = branch.lam(:)';
  eta = zeros (size (phi));
  for i = 1:numel (phi)
    s = branch.sols{i};
    eta(i) = a * s.y(2, end) / phi(i)^2;
  end
  curves{end + 1} = [phi; eta];
end
% Langmuir-Hinshelwood kinetics in a sphere, phi^2 y / (1 + 30 y)^2: its
% own pair of folds near phi = 45.
K = 30;
opts = velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-8, 'NMax', 100000, 'Vectorized', 'on', ...
                    'SingularTerm', [0 0; 0 -2]);
lh = velm_continuation (@(x, y, p) [y(2, :); p^2 * y(1, :) ./ ((1 + K * y(1, :)) .^ 2)], ...
                        bcfun, velm_bvpinit (linspace (0, 1, 5), [1; 0], 0.1), 1, [0.05 300], opts);
if (~ (lh.success && numel (lh.folds) == 2))
  error ('pellet_s_curve:folds', 'Langmuir-Hinshelwood: %s', lh.message);
end
fprintf ('Langmuir-Hinshelwood sphere, K = %g: folds at phi = %.9f and %.9f
', K, ...
         lh.folds(1), lh.folds(2));
if (exist ('OCTAVE_VERSION', 'builtin'))
  warning ('off', 'Octave:gnuplot-graphics');
  graphics_toolkit ('gnuplot');
end
h = figure ('visible', 'off');
loglog (curves{1}(1, :), curves{1}(2, :), '-o', curves{2}(1, :), curves{2}(2, :), '-s');
xlabel ('Thiele modulus \phi');
ylabel ('effectiveness factor \eta');
legend ('slab', 'sphere');
out = fullfile (tempdir (), 'velm_pellet_s_curve.png');
print (h, out, '-dpng', '-r80');
close (h);
fprintf ('wrote %s\n', out);
