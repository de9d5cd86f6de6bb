% Bratu's problem y'' + lam exp(y) = 0, y(0) = y(1) = 0, followed in lam
% from lam = 0.1 by velm_continuation: the lower solutions grow with lam up
% to the fold at lam* = 3.513830719125161, where the branch turns back onto
% the upper solutions. Each point is checked against the exact solutions
% y = -2 log (cosh ((x - 1/2) t / 2) / cosh (t / 4)), lam = t^2 / (2 cosh (t / 4)^2),
% and the branch (lam against max y) is written to a PNG without a display:
% in Octave the file name may be given as the last command-line argument;
% the default is bratu_branch.png in the temporary folder.
ode = @(x, y, lam) [y(2, :); -lam * exp(y(1, :))];
bc = @(ya, yb, lam) [ya(1); yb(1)];
init = velm_bvpinit (linspace (0, 1, 5), [0 0], 0.1);
opts = velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-10, 'Vectorized', 'on');
branch = velm_continuation (ode, bc, init, 1, [0.05 4], opts);

exact = 3.513830719125161;
ymax = cellfun (@(s) max (s.y(1, :)), branch.sols);
t = 4 * acosh (exp (ymax / 2));
off = max (abs (t .^ 2 ./ (2 * cosh (t / 4) .^ 2) - branch.lam));
fprintf ('%d points from lam = %g to %g, %d fold\n', numel (branch.sols), branch.lam(1), ...
         branch.lam(end), numel (branch.folds));
fprintf ('fold at lam = %.16g (exact %.16g, relative error %.1e)\n', branch.folds, exact, ...
         abs (branch.folds - exact) / exact);
fprintf ('largest distance of a point from the exact curve in lam: %.1e\n', off);
if (~ branch.success || numel (branch.folds) ~= 1 || abs (branch.folds - exact) > 1e-10 * exact ...
    || off > 1e-7)
  error ('bratu_continuation:wrong', 'the branch misses Bratu''s fold: %s', branch.message);
end

out = fullfile (tempdir (), 'bratu_branch.png');
if (exist ('OCTAVE_VERSION', 'builtin'))
  args = argv ();
  if (~ isempty (args) && numel (args{end}) > 4 && strcmp (args{end}(end-3:end), '.png'))
    out = args{end};
  end
  warning ('off', 'Octave:gnuplot-graphics');
  graphics_toolkit ('gnuplot');
end
h = figure ('visible', 'off');
fold_max = max (branch.fold_sols{1}.y(1, :));
plot (branch.lam, ymax, '-o', branch.folds, fold_max, 'rs', 'linewidth', 2, 'markersize', 6);
grid on;
xlabel ('\lambda');
ylabel ('max y = y(1/2)');
title ('Bratu''s problem: the branch through its fold');
legend ('points of the branch', 'the fold', 'location', 'northeast');
print (h, out, '-dpng', '-r100');
close (h);
fprintf ('wrote %s\n', out);
