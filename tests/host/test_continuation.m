% velm_continuation through the host: Bratu's branch through its fold, the
% branch struct, the points as velm_bvp solutions, and the errors a user
% meets.
warning ("off", "backtrace");

function f = bratu (x, y, lam)
  % y'' + lam exp(y) = 0, column by column so that it takes any number of points.
  f = [y(2, :); -lam * exp(y(1, :))];
end

function f = gives_up (x, y, lam, from)
  if (lam > from)
    error ("test:own", "odefun gave up at lam = %g", lam);
  end
  f = bratu (x, y, lam);
end

function lam = bratu_lam (ymax)
  % Bratu's exact solutions y = -2 log (cosh ((x - 1/2) t / 2) / cosh (t / 4)),
  % with lam = t^2 / (2 cosh (t / 4)^2): lam of the one whose maximum is ymax.
  t = 4 * acosh (exp (ymax / 2));
  lam = t .^ 2 ./ (2 * cosh (t / 4) .^ 2);
end

bc = @(ya, yb, lam) [ya(1); yb(1)];
init = velm_bvpinit (linspace (0, 1, 5), [0 0], 0.1);
tight = velm_bvpset ("RelTol", 1e-8, "AbsTol", 1e-10, "Vectorized", "on");
fold = 3.513830719125161;

% --- Bratu's branch from lam = 0.1 round the fold and down the upper half --------
branch = velm_continuation (@bratu, bc, init, 1, [0.05 4], tight);
assert (branch.success && strcmp (branch.outcome, "converged"), branch.message);
P = numel (branch.sols);
assert (P >= 10 && isequal (size (branch.lam), [P 1]) && isequal (size (branch.p), [P 1]) ...
        && isequal (size (branch.measure), [P 1]) && isequal (size (branch.error), [P 1]));
assert (isequal (branch.p, branch.lam) && branch.lam(1) == 0.1 && branch.lam(end) == 0.05);
% One fold, located to the tolerance, and the branch turns back there.
assert (numel (branch.folds) == 1 && numel (branch.fold_sols) == 1, "%d folds", numel (branch.folds));
assert (abs (branch.folds - fold) / fold < 1e-10, "fold at %.16g", branch.folds);
% The fold lies between points i and i + 1: lam rises up to i and falls from i + 1.
i = branch.fold_after;
assert (i >= 1 && i + 2 <= P && all (diff (branch.lam(1:i)) > 0) ...
        && all (diff (branch.lam(i + 1:end)) < 0), "the branch does not turn once");
assert (max (branch.lam) < branch.folds && max (branch.lam) > branch.folds - 0.5);
assert (branch.fold_sols{1}.parameters == branch.folds && isequal (branch.fold_located, true));
% Every point, the fold too, is one of Bratu's exact solutions: the lower
% half before the fold (max y below the fold's 1.18684), the upper after it.
ymax = cellfun (@(s) max (s.y(1, :)), branch.sols);
assert (max (abs (bratu_lam (ymax) - branch.lam)) < 1e-7, "a point off Bratu's curve");
fmax = max (branch.fold_sols{1}.y(1, :));
assert (abs (fmax - 1.186842) < 1e-5 && abs (bratu_lam (fmax) - fold) < 1e-9, "fold max %g", fmax);
assert (all (ymax(1:i) < fmax) && all (ymax(i + 1:end) > fmax) && issorted (ymax));
assert (all (branch.error <= 1) && isequal (branch.error, cellfun (@(s) s.stats.maxerr, branch.sols)));
% The measure is y(1) at a.
assert (isequal (branch.measure, cellfun (@(s) s.y(1, 1), branch.sols)));
% Or what Measure makes of each point's solution; the branch is the same.
maxy = velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, "Measure", @(s) max (s.y(1, :))));
assert (isequal (maxy.measure, ymax) && isequal (rmfield (maxy, "measure"), rmfield (branch, "measure")));

% ResidualTol reaches each point's solve: at RelTol 1e-3 the points'
% residuals (stats.maxres, the largest rms over an element) reach 1e-2
% unchecked, and stay within ResidualTol when it is set.
loose = velm_bvpset ("RelTol", 1e-3, "Vectorized", "on");
for c = {0, 1e-5}
  b = velm_continuation (@bratu, bc, init, 1, [0.05 4], velm_bvpset (loose, "ResidualTol", c{1}));
  assert (b.success, b.message);
  worst = max (cellfun (@(s) s.stats.maxres, b.sols));
  if (c{1} == 0)
    assert (worst > 1e-2, "the residual unchecked: %g", worst);
  else
    assert (worst <= c{1}, "ResidualTol %g: %g", c{1}, worst);
  end
end

% An AbsTol per component serves the corrector's and the fold's systems too.
percomp = velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, "AbsTol", [1e-10 1e-9]));
assert (percomp.success && isequal (percomp.fold_located, true), percomp.message);
assert (abs (percomp.folds - fold) / fold < 1e-9, "fold at %.16g", percomp.folds);

% --- The points are velm_bvp solutions ---------------------------------------------
xs = linspace (0, 1, 23);
for j = [1, i, i + 1, P]
  s = branch.sols{j};
  assert (strcmp (s.solver, "velm_bvp") && s.stats.success && s.parameters == branch.lam(j));
  [y, yp] = velm_bvp_eval (s, xs);
  assert (isequal (size (y), [2 23]) && max (abs (velm_bvp_eval (s, s.x) - s.y)(:)) < 1e-12);
  assert (max (abs (yp(2, :) + s.parameters * exp (y(1, :)))) < 1e-5, "point %d: y'' + lam e^y", j);
  % velm_bvp from the point at its lam: the same solution.
  again = velm_bvp (@(x, y) bratu (x, y, s.parameters), @(a, b) [a(1); b(1)], ...
                    struct ("x", s.x, "y", s.y), tight);
  assert (max (abs (velm_bvp_eval (again, xs) - y)(:)) < 1e-7 * max (abs (y(:))), "point %d", j);
end
[y, yp] = velm_bvp_eval (branch.fold_sols{1}, xs);
assert (max (abs (y(1, :) - y(1, end:-1:1))) < 1e-8, "the fold's solution is symmetric");

% --- Bits: the same branch twice, and point by point as vectorized ----------------
assert (isequal (velm_continuation (@bratu, bc, init, 1, [0.05 4], tight), branch));
one = velm_continuation (@bratu, bc, init, 1, [0.05 4], velm_bvpset (tight, "Vectorized", "off"));
assert (isequal (one.lam, branch.lam) && isequal (one.folds, branch.folds));
assert (isequal (cellfun (@(s) s.y, one.sols, "UniformOutput", false), ...
                 cellfun (@(s) s.y, branch.sols, "UniformOutput", false)));
assert (one.sols{end}.stats.nodefun > 5 * branch.sols{end}.stats.nodefun);

% FJacobian and BCJacobian serve every point's Newton's method and the fold's
% linearisation: odefun is called less than half as often.
fj = @(x, y, lam) deal ([0 1; -lam * exp(y(1)) 0], [0; -exp(y(1))]);
bj = @(ya, yb, lam) deal ([1 0; 0 0], [0 0; 1 0], [0; 0]);
given = velm_continuation (@bratu, bc, init, 1, [0.05 4], velm_bvpset (tight, "FJacobian", fj, "BCJacobian", bj));
assert (given.success && abs (given.folds - fold) / fold < 1e-12, given.message);
assert (2 * given.sols{end}.stats.nodefun < branch.sols{end}.stats.nodefun);

% --- k picks the parameter, pspan's end, the options of the branch ------------------
% A second parameter, scale, fixed by a condition; the branch follows p(2).
two = velm_continuation (@(x, y, p) [y(2, :); -p(2) * p(1) * exp(y(1, :))], ...
                         @(a, b, p) [a(1); b(1); p(1) - 1], setfield (init, "parameters", [1 0.1]), ...
                         2, [0.05 4], tight);
assert (isequal (size (two.p), [numel(two.sols) 2]) && all (two.p(:, 1) == 1));
assert (isequal (two.lam, two.p(:, 2)) && abs (two.folds - fold) / fold < 1e-10);
assert (isequal (size (two.sols{1}.parameters), [1 2]));
% From an end of pspan the branch runs into it: down the lower half, no fold.
down = velm_continuation (@bratu, bc, velm_bvpinit (linspace (0, 1, 5), [0 0], 3), 1, [1 3], tight);
assert (down.success && isempty (down.folds) && isequal (size (down.folds), [0 1]) ...
        && isempty (down.fold_sols) && down.lam(end) == 1 && all (diff (down.lam) < 0));
% MaxStep bounds the steps: a larger one takes fewer points, a smaller more.
coarse = velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, "MaxStep", 2));
fine = velm_continuation (@bratu, bc, init, 1, [0.05 4], ...
                          setfield (setfield (tight, "MaxStep", 0.5), "MaxPoints", 1000));
assert (numel (coarse.sols) < P && numel (fine.sols) > P);
assert (abs (coarse.folds - fold) / fold < 1e-10 && abs (fine.folds - fold) / fold < 1e-10);

% --- A branch that stops early warns, and keeps its points ------------------------
lastwarn ("");
short = velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, "MaxPoints", 5));
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_continuation:stoppedEarly"), id);
assert (! short.success && strcmp (short.outcome, "node_limit") && numel (short.sols) == 5);
assert (! isempty (strfind (msg, short.message)) && ! isempty (strfind (msg, "5 points")), msg);
assert (isequal (short.lam, branch.lam(1:5)));
% MaxPoints as velm_bvpset sets it stops the branch the same.
assert (isequal (velm_continuation (@bratu, bc, init, 1, [0.05 4], velm_bvpset (tight, "MaxPoints", 5)), short));
% MaxMeshes reaches the points' solves: with one mesh each they fall short and the branch stops.
warning ("off", "velm_continuation:stoppedEarly");
one_mesh = velm_continuation (@bratu, bc, init, 1, [0.05 4], velm_bvpset (tight, "MaxMeshes", 1));
warning ("on", "velm_continuation:stoppedEarly");
assert (! one_mesh.success && numel (one_mesh.sols) < P, one_mesh.message);
assert (! isempty (strfind (one_mesh.message, "after 1 meshes")), one_mesh.message);
% bvp4c's extra parameters after options go to odefun and bcfun (not to
% Measure), with the bits of the same functions closed over them.
scaled = @(x, y, lam, s) [y(2, :); -s * lam * exp(y(1, :))];
bcs = @(ya, yb, lam, s) [ya(1); yb(1)];
with_m = setfield (tight, "Measure", @(s) max (s.y(1, :)));
assert (isequal (velm_continuation (scaled, bcs, init, 1, [0.05 4], with_m, 1), maxy));
assert (isequal (velm_continuation (scaled, bcs, init, 1, [0.05 4], [], 1), ...
                 velm_continuation (@bratu, bc, init, 1, [0.05 4])));
% Stats and Verbose print; a quiet branch prints nothing.
quiet = "velm_continuation (@bratu, bc, init, 1, [0.05 4], tight);";
assert (isempty (evalc (quiet)));
text = evalc ("velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, 'Stats', 'on'));");
assert (! isempty (strfind (text, "points")) && ! isempty (strfind (text, "folds 1")), text);
text = evalc ("velm_continuation (@bratu, bc, init, 1, [0.05 4], setfield (tight, 'Verbose', 2));");
lines = strsplit (strtrim (text), "\n");
assert (numel (lines) >= P && strcmp (lines{end}, branch.message), text);

% --- Errors ------------------------------------------------------------------------
g = init;
% {what, call, identifier, a part of the message}
errors = {
  "k 2 of one parameter", @() velm_continuation(@bratu, bc, g, 2, [0 4]), "velm_continuation:badIndex", "k must be an integer from 1 to 1";
  "k 0", @() velm_continuation(@bratu, bc, g, 0, [0 4]), "velm_continuation:badIndex", "got 0";
  "k 1.5", @() velm_continuation(@bratu, bc, g, 1.5, [0 4]), "velm_continuation:badIndex", "1.5";
  "no parameters", @() velm_continuation(@(x, y) y, @(a, b) a(1), velm_bvpinit ([0 1], [0 0]), 1, [0 4]), "velm_continuation:badIndex", "no parameters";
  "pspan without the start", @() velm_continuation(@bratu, bc, g, 1, [0.5 4]), "velm_continuation:badNodes", "solinit.parameters(k) must lie in [0.5, 4], got 0.1";
  "pspan reversed", @() velm_continuation(@bratu, bc, g, 1, [4 0]), "velm_continuation:badInterval", "pspan must be [a, b] with a < b";
  "pspan of three values", @() velm_continuation(@bratu, bc, g, 1, [0 1 4]), "velm_continuation:badInterval", "pspan must be two values";
  "three residuals, as velm_bvp takes", @() velm_continuation(@bratu, @(a, b, l) [a(1); b(1); l - 1], g, 1, [0 4]), "velm_continuation:badShape", "bcfun must be 2 x 1, got 3 x 1";
  "RelTol 0", @() velm_continuation(@bratu, bc, g, 1, [0 4], velm_bvpset("RelTol", 0)), "velm_continuation:badTolerance", "options.RelTol must be finite and greater than 0";
  "RelTol negative", @() velm_continuation(@bratu, bc, g, 1, [0 4], velm_bvpset("RelTol", -1)), "velm_continuation:badTolerance", "options.RelTol";
  "an unknown option", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("RelTol", 1e-3, "MaxIter", 4)), "velm_continuation:badOption", "MaxIter";
  "Step negative", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("Step", -0.1)), "velm_continuation:badOption", "options.Step";
  "MinStep NaN", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("MinStep", NaN)), "velm_continuation:badOption", "options.MinStep";
  "MaxPoints 1", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("MaxPoints", 1)), "velm_continuation:badOption", "options.MaxPoints must be an integer from 2 to 2147483647, got 1";
  "MaxPoints not whole", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("MaxPoints", 7.5)), "velm_continuation:badOption", "options.MaxPoints must be an integer from 2 to 2147483647, got 7.5";
  "MinStep above the largest step", @() velm_continuation(@bratu, bc, g, 1, [0 4], struct("MinStep", 10)), "velm_continuation:badOption", "options.MinStep must be at most the largest step, 0.8, got 10";
  "an interval too short", @() velm_continuation(@bratu, bc, velm_bvpinit([0 1e-300], [0 0], 0.1), 1, [0 4]), "velm_continuation:badInterval", "solinit.x must span an interval at least 1e-150 long";
  "MaxMeshes 0", @() velm_continuation(@bratu, bc, g, 1, [0 4], velm_bvpset("MaxMeshes", 0)), "velm_continuation:badOption", "options.MaxMeshes must be an integer from 1";
  "odefun's own error at the first point", @() velm_continuation(@(x, y, l) gives_up(x, y, l, 0), bc, g, 1, [0 4], tight), "test:own", "odefun gave up at lam = 0.1";
  "odefun's own error at the second", @() velm_continuation(@(x, y, l) gives_up(x, y, l, 0.15), bc, g, 1, [0 4], tight), "test:own", "odefun gave up at lam = ";
  "bcfun's own error", @() velm_continuation(@bratu, @(a, b, l) error("test:bc", "no conditions"), g, 1, [0 4]), "test:bc", "no conditions";
  "k not a value", @() velm_continuation(@bratu, bc, g, [1 1], [0 4]), "velm_continuation:notScalar", "k";
  "too few inputs", @() velm_continuation(@bratu, bc, g, 1), "velm_continuation:tooFewInputs", "";
  "Measure's own error", @() velm_continuation(@bratu, bc, g, 1, [0.05 4], struct("Measure", @(s) error("test:measure", "no measure"))), "test:measure", "no measure";
  "Measure of two values", @() velm_continuation(@bratu, bc, g, 1, [0.05 4], struct("Measure", @(s) s.y(:, 1))), "velm_continuation:badShape", "Measure must return one real double value";
  "Measure not a function", @() velm_continuation(@bratu, bc, g, 1, [0.05 4], struct("Measure", 3)), "velm_continuation:badOption", "options.Measure";
};
for e = 1:rows (errors)
  [what, fn, id, part] = errors{e, :};
  try
    fn ();
    error ("test:continuation", "%s: no error", what);
  catch err
    assert (strcmp (err.identifier, id), "%s: %s (%s)", what, err.identifier, err.message);
    assert (isempty (part) || ! isempty (strfind (err.message, part)), "%s: %s", what, err.message);
  end
end
% The user's own error keeps its stack; nothing is left behind after the errors.
try
  velm_continuation (@(x, y, l) gives_up (x, y, l, 0.15), bc, g, 1, [0 4], tight);
catch err
  assert (any (strcmp ({err.stack.name}, "gives_up")), "stack: %s", strjoin ({err.stack.name}, ", "));
end
assert (isequal (velm_continuation (@bratu, bc, init, 1, [0.05 4], tight), branch));
printf ("Bratu's fold at %.16g, %d points\n", branch.folds, P);

% The core's bits (tests/core/continuation_test.cpp, BitsEveryHostGives):
% Bratu with exp(y) to second order, plain arithmetic every host computes alike.
opts = struct ('RelTol', 1e-8, 'AbsTol', 1e-8, 'NMax', 100000, 'Vectorized', 'on');
warning ('off', 'velm_continuation:stoppedEarly');
same = velm_continuation (@(x, y, p) [y(2, :); -p * (1 + y(1, :) + 0.5 * y(1, :) .* y(1, :))], ...
                          @(ya, yb, p) [ya(1); yb(1)], velm_bvpinit ([0 .25 .5 .75 1], [0; 0], 0.1), ...
                          1, [0.05 4], opts);
warning ('on', 'velm_continuation:stoppedEarly');
assert (numel (same.lam), 200);
assert (same.folds(1) == 3.9979118824099986 && same.lam(199) == 1.2067656340592432);
