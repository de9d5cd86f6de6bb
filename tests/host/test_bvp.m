% velm_bvp and velm_bvp_eval through the host: known solutions, the ways
% of calling the user's functions, the solution struct, and the errors a
% user meets.
warning ("off", "backtrace");

function f = unit_ode (x, y)
  % y'' = -y, written column by column so that it takes any number of points.
  f = [y(2, :); -y(1, :)];
end

function f = breaks_at (x, y, where)
  if (any (x > where))
    error ("test:own", "odefun gave up at x = %g", max (x));
  end
  f = [y(2, :); -y(1, :)];
end

function f = nested_ode (x, y, inner)
  % y'' = -y, after a whole solve of its own.
  inner ();
  f = [y(2); -y(1)];
end

function two_outputs (varargin)
  [a, b] = velm_bvp (varargin{:});
end

function two_eval_outputs (varargin)
  [a, b] = velm_bvp_eval (varargin{:});
end

% --- Known solutions ---------------------------------------------------------
% {what, odefun, bcfun, solinit, options, exact solution of x (n x N), tolerance}
tight = velm_bvpset ("RelTol", 1e-8, "AbsTol", 1e-10);
lane_emden = @(x) 1 ./ sqrt (1 + x.^2 / 3);
cases = {
  "sin: y'' = -y, y(0) = 0, y(pi/2) = 1", @unit_ode, @(a, b) [a(1); b(1) - 1], ...
    velm_bvpinit(linspace(0, pi / 2, 4), [0.5 0.5]), tight, @(x) [sin(x); cos(x)], 1e-8;
  "exp(-10 x) with y' = -10 y + 0 y2 and y2' = y (a layer at 0)", ...
    @(x, y) [-10 * y(1, :); y(1, :)], @(a, b) [a(1) - 1; a(2) + 0.1], ...
    velm_bvpinit([0 0.5 1], [1 0]), tight, @(x) [exp(-10 * x); -exp(-10 * x) / 10], 1e-9;
  "Lane-Emden n = 5 on a sphere: y'' + 2 y' / x + y^5 = 0, y'(0) = 0", ...
    @(x, y) [y(2, :); -y(1, :).^5], @(a, b) [a(2); b(1) - lane_emden(1)], ...
    velm_bvpinit(linspace(0, 1, 5), [1 0]), velm_bvpset(tight, "SingularTerm", [0 0; 0 -2]), ...
    @(x) [lane_emden(x); -x / 3 .* lane_emden(x).^3], 1e-8;
};
for k = 1:rows (cases)
  [what, ode, bc, init, opts, exact, tol] = cases{k, :};
  sol = velm_bvp (ode, bc, init, opts);
  assert (sol.stats.success, "%s: %s", what, sol.message);
  assert (strcmp (sol.solver, "velm_bvp") && strcmp (sol.stats.outcome, "converged"), what);
  err = max (abs (sol.y - exact (sol.x))(:));
  assert (err < tol, "%s: error %g", what, err);
  % Between the nodes too, and the derivative of the interpolant.
  xi = linspace (sol.x(1), sol.x(end), 37);
  [y, yp] = velm_bvp_eval (sol, xi);
  assert (max (abs (y - exact (xi))(:)) < tol, "%s: velm_bvp_eval", what);
  assert (size (yp), [2 37]);
  assert (sol.error' <= 1e-10 + 1e-8 * max (abs (sol.y), [], 2)' + eps, what);
  % sol.yp is the derivative of the solution returned, as velm_bvp_eval
  % gives it at the nodes (at a break, the element on its left).
  [~, at_nodes] = velm_bvp_eval (sol, sol.x);
  assert (isequal (sol.yp, at_nodes), "%s: yp", what);
end

% The singular term's solution: S y / (x - a) is in the equation its
% derivative sol.yp meets within the tolerance.
sol = velm_bvp (cases{3, 2:5});
assert (sol.yp(2, 2:end), -sol.y(1, 2:end).^5 - 2 * sol.y(2, 2:end) ./ sol.x(2:end), 1e-6);

% ResidualTol: eps y'' + (1 + x) y' = y, y(0) = 0, y(1) = 2, has a layer at
% 0 that the error estimate resolves while the residual in it is still
% large; with ResidualTol the rms over each element of the relative
% residual (y' - f) / (1 + |f|), on 401 points, is within it.
ode = @(x, y) [y(2, :); (y(1, :) - (1 + x) .* y(2, :)) / 1e-3];
layer = {ode, @(a, b) [a(1); b(1) - 2], velm_bvpinit(linspace(0, 1, 5), [0 0])};
for c = {0, 1e-3, 1e-5}
  sol = velm_bvp (layer{:}, velm_bvpset ("Vectorized", "on", "ResidualTol", c{1}));
  assert (sol.stats.success, sol.message);
  worst = 0;
  for e = 1:numel (sol.degrees)
    t = linspace (sol.breaks(e), sol.breaks(e + 1), 401);
    [y, yp] = velm_bvp_eval (sol, t);
    f = ode (t, y);
    r2 = sum (((yp - f) ./ (1 + abs (f))).^2, 1);
    worst = max (worst, sqrt (trapz (t, r2) / (t(end) - t(1))));
  end
  if (c{1} == 0)
    assert (worst > 0.1, "the layer's residual, unchecked: %g", worst);
  else
    assert (worst <= c{1}, "ResidualTol %g: %g", c{1}, worst);
  end
end

% --- bvp4c's example y'' + |y| = 0, y(0) = 0, y(4) = -2: two solutions -------
odefun = @(x, y) [y(2); -abs(y(1))];
bcfun = @(ya, yb) [ya(1); yb(1) + 2];
up = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));
down = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [-1 0]));
xs = linspace (0, 4, 101);
yu = velm_bvp_eval (up, xs);
yd = velm_bvp_eval (down, xs);
assert (max (yu(1, :)) > 1.5 && max (yd(1, :)) < 0.1, "the two solutions");
for s = {up, down}
  % The values interpolate the nodes and each solves y'' = -|y| to the tolerance.
  assert (velm_bvp_eval (s{1}, s{1}.x), s{1}.y, 1e-13);
  [y, yp] = velm_bvp_eval (s{1}, xs);
  [~, ypp] = velm_bvp_eval (s{1}, xs, [], 1);
  % idx picks rows, as deval's does, with the same bits.
  assert (isequal (velm_bvp_eval (s{1}, xs, [2 1]), y([2 1], :)));
  assert (isequal (velm_bvp_eval (s{1}, xs, int8 (2), 2), ypp(2, :)));
  assert (max (abs (yp(1, :) - y(2, :))) < 1e-2 && max (abs (ypp(1, :) + abs (y(1, :)))) < 5e-2);
end

% --- An eigenvalue as a parameter: y'' + lambda y = 0, y(0) = y(pi) = 0,
% y'(0) = 1 has lambda = 4 and y = sin(2x)/2 near the guess.
ode = @(x, y, lambda) [y(2, :); -lambda * y(1, :)];
bc = @(a, b, lambda) [a(1); b(1); a(2) - 1];
init = velm_bvpinit (linspace (0, pi, 8), @(x) [sin(2 * x) / 2; cos(2 * x)], 3.5);
eig = velm_bvp (ode, bc, init, tight);
assert (abs (eig.parameters - 4) < 1e-8, "lambda %.16g", eig.parameters);
assert (size (eig.parameters), [1 1]);
assert (max (abs (eig.y(1, :) - sin (2 * eig.x) / 2)) < 1e-8);
% A solution is a guess: continuation from it converges at once.
again = velm_bvp (ode, bc, eig, tight);
assert (again.stats.niter <= 2 && abs (again.parameters - 4) < 1e-8);
% ... on its own mesh: its nodes are that mesh's, so its breaks and degrees
% are kept rather than every node made a break.
once = velm_bvp (ode, bc, eig, velm_bvpset (tight, "MaxMeshes", 1));
assert (isequal (once.breaks, eig.breaks) && isequal (once.degrees, eig.degrees) ...
        && isequal (once.x, eig.x), "%d -> %d nodes", numel (eig.x), numel (once.x));

% A function's name serves as its handle does.
assert (isequal (velm_bvp ("unit_ode", @(a, b) [a(1); b(1) - 1], cases{1, 4}), ...
                 velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4})));

% --- Vectorized 'on' and 'off' give the same bits ------------------------------
for c = {{@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4}, {}}, ...
         {ode, bc, init, {}}, ...
         {cases{3, 2:4}, {"SingularTerm", [0 0; 0 -2]}}}
  [f, g, guess, extra] = c{1}{:};
  one = velm_bvp (f, g, guess, velm_bvpset (tight, "Vectorized", "off", extra{:}));
  all_at_once = velm_bvp (f, g, guess, velm_bvpset (tight, "Vectorized", "on", extra{:}));
  assert (isequal (one.x, all_at_once.x) && isequal (one.y, all_at_once.y) ...
          && isequal (one.yp, all_at_once.yp) && isequal (one.stats.niter, all_at_once.stats.niter));
  assert (all_at_once.stats.nodefun < one.stats.nodefun / 5);
end

% --- Analytic Jacobians ---------------------------------------------------------
% Functions, constant matrices and cells give the solution the differences give.
jac = {{"FJacobian", @(x, y) [0 1; -1 0], "BCJacobian", @(a, b) deal([1 0; 0 0], [0 0; 1 0])}, ...
       {"FJacobian", [0 1; -1 0], "BCJacobian", {[1 0; 0 0], [0 0; 1 0]}}};
plain = velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4}, tight);
for j = jac
  sol = velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4}, velm_bvpset (tight, j{1}{:}));
  assert (sol.stats.success && max (abs (sol.y - [sin(sol.x); cos(sol.x)])(:)) < 1e-8);
  assert (sol.stats.nodefun < plain.stats.nodefun);
end
assert (sol.stats.nfjac == 0 && sol.stats.nbcjac == 0);  % constants: no calls
% With the parameter: [dfdy, dfdp] and [dbcdya, dbcdyb, dbcdp].
fj = @(x, y, lambda) deal ([0 1; -lambda 0], [0; -y(1)]);
bj = @(a, b, lambda) deal ([1 0; 0 0; 0 1], [0 0; 1 0; 0 0], [0; 0; 0]);
sol = velm_bvp (ode, bc, init, velm_bvpset (tight, "FJacobian", fj, "BCJacobian", bj));
assert (abs (sol.parameters - 4) < 1e-8 && sol.stats.nfjac > 0 && sol.stats.nbcjac > 0);

% --- A solve that falls short is a warning, and sol says why -------------------
lastwarn ("");
short = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), ...
                  velm_bvpset ("RelTol", 1e-10, "NMax", 40));
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_bvp:notConverged"), id);
assert (! short.stats.success && strcmp (short.stats.outcome, "node_limit"));
assert (! isempty (strfind (msg, short.message)) && ! isempty (strfind (msg, "component")), msg);
assert (numel (short.x) <= 40 && isequal (size (short.y), [2 numel(short.x)]));

% Every outcome short of success warns, not the node limit alone: a boundary
% residual above BCTol (a BCJacobian a quarter too steep leaves one that is
% not 0), and Newton's method failing past the fold of Bratu's problem.
quadratic = @(x, y) [y(2, :); 1.5 * y(1, :) .^ 2];
steep = @(a, b) deal ([1.25 0; 0 0], [0 0; 1.25 0]);
from = velm_bvpinit (linspace (0, 1, 5), [3.5; -2]);
met = velm_bvp (quadratic, @(a, b) [a(1) - 4; b(1) - 1], from, velm_bvpset ("RelTol", 1e-6, "BCJacobian", steep));
assert (met.stats.success && met.stats.bcres > 0, met.message);
shorts = {"bc_missed", quadratic, @(a, b) [a(1) - 4; b(1) - 1], from, ...
          velm_bvpset("RelTol", 1e-6, "BCJacobian", steep, "BCTol", met.stats.bcres / 50);
          "no_convergence", @(x, y) [y(2, :); -5 * (1 + y(1, :) + 0.5 * y(1, :) .^ 2)], ...
          @(a, b) [a(1); b(1)], velm_bvpinit(linspace (0, 1, 5), [0; 0]), velm_bvpset()};
for k = 1:rows (shorts)
  lastwarn ("");
  got = velm_bvp (shorts{k, 2:5});
  [msg, id] = lastwarn ();
  assert (strcmp (got.stats.outcome, shorts{k, 1}), "%s: %s", shorts{k, 1}, got.stats.outcome);
  assert (strcmp (id, "velm_bvp:notConverged") && ! isempty (strfind (msg, got.message)), ...
          "%s: no warning", shorts{k, 1});
end

% A SingularTerm that is not symmetric, as written (row by row on the
% page): y'' = (y - 2 y') / x, S = [0 0; 1 -2], smooth where y(0) = 2 y'(0).
% yp meets y' = f + S y / x at every node after 0, recomputed here.
S = [0 0; 1 -2];
sing = velm_bvp (@(x, y) [y(2, :); zeros(1, columns (y))], @(a, b) [a(1) - 2 * a(2); b(1) - 1], ...
                 velm_bvpinit (linspace (0, 1, 5), [1; 0.5]), velm_bvpset ("RelTol", 1e-8, "SingularTerm", S));
assert (sing.stats.success, sing.message);
after0 = sing.x > 0;
want = [sing.y(2, after0); zeros(1, nnz (after0))] + S * sing.y(:, after0) ./ sing.x(after0);
assert (max (abs (sing.yp(:, after0) - want)(:)) < 1e-6 * max (abs (want(:))));

% Stats and Verbose print; a quiet solve prints nothing.
text = evalc ("velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), velm_bvpset ('Stats', 'on'));");
assert (! isempty (strfind (text, "odefun")) && ! isempty (strfind (text, "converged")), text);
text = evalc ("velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), velm_bvpset ('Verbose', 2));");
assert (numel (strsplit (strtrim (text), "\n")) >= up.stats.nmeshes, text);
assert (isempty (evalc ("velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));")));
% The last verbose line is the solution's message, components counted from 1.
warning ("off", "velm_bvp:notConverged");
text = evalc ("quiet = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), velm_bvpset ('RelTol', 1e-10, 'NMax', 40, 'Verbose', 1));");
warning ("on", "velm_bvp:notConverged");
assert (strcmp (strtrim (text), quiet.message) && isequal (quiet, short), text);

% --- MaxMeshes, and MaxPoints, which velm_bvp leaves to velm_continuation -----
% The tight solve takes several meshes; one mesh less stops it short there.
warning ("off", "velm_bvp:notConverged");
many = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), velm_bvpset ("RelTol", 1e-8));
assert (many.stats.success && many.stats.nmeshes >= 3, "%d meshes", many.stats.nmeshes);
cut = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), ...
                velm_bvpset ("RelTol", 1e-8, "MaxMeshes", many.stats.nmeshes - 1));
assert (! cut.stats.success && strcmp (cut.stats.outcome, "tolerance_missed"), cut.stats.outcome);
assert (cut.stats.nmeshes == many.stats.nmeshes - 1);
warning ("on", "velm_bvp:notConverged");
enough = velm_bvpset ("RelTol", 1e-8, "MaxMeshes", many.stats.nmeshes, "MaxPoints", 3);
assert (isequal (velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]), enough), many));

% --- Homotopy: a corner layer from a straight line --------------------------------
% 1e-3 y'' = 1 - y'^2, y(0) = 1, y(1) = 1.5: y = eps log cosh ((x - c) / eps) + d,
% the corner at c = 1/4 (to far below the tolerance). Newton's method fails
% from the line; the homotopy reaches the solution, 'off' ends with the failure.
eps_c = 1e-3;
corner = @(x, y) [y(2, :); (1 - y(2, :) .^ 2) / eps_c];
corner_bc = @(a, b) [a(1) - 1; b(1) - 1.5];
straight = velm_bvpinit (linspace (0, 1, 11), @(x) [1 + 0.5 * x; 0.5]);
logcosh = @(z) abs (z) + log1p (exp (-2 * abs (z))) - log (2);
corner_y = @(x) eps_c * logcosh ((x - 0.25) / eps_c) + 1 - eps_c * logcosh (0.25 / eps_c);
reached = velm_bvp (corner, corner_bc, straight, velm_bvpset ("Vectorized", "on"));
assert (reached.stats.success, reached.message);
xi = linspace (0, 1, 1001);
assert (max (abs (velm_bvp_eval (reached, xi)(1, :) - corner_y (xi)) ./ (1 + abs (corner_y (xi)))) < 1e-2);
warning ("off", "velm_bvp:notConverged");
missed = velm_bvp (corner, corner_bc, straight, velm_bvpset ("Vectorized", "on", "Homotopy", "off"));
warning ("on", "velm_bvp:notConverged");
assert (strcmp (missed.stats.outcome, "no_convergence"), missed.stats.outcome);
assert (missed.stats.nmeshes < reached.stats.nmeshes && reached.stats.nmeshes <= 60);
assert (isequal (velm_bvp (corner, corner_bc, straight, velm_bvpset ("Vectorized", "on", "Homotopy", true)), reached));
try
  velm_bvp (corner, corner_bc, straight, velm_bvpset ("Homotopy", "maybe"));
  error ("test:bvp", "Homotopy 'maybe' was taken");
catch err
  assert (strcmp (err.identifier, "velm_bvp:badOption") && ...
          ! isempty (strfind (err.message, "options.Homotopy must be 'on' or 'off'")), err.message);
end

% --- bvp4c's extra parameters after options ([] holding their place) ------------
% odefun, bcfun and both Jacobians take them after their own inputs, point by
% point and vectorised, with and without unknown parameters, with the bits of
% the same functions closed over them.
f3 = @(x, y, w, c) [y(2, :); -w^2 * y(1, :) + c];
b3 = @(a, b, w, c) [a(1); b(1) - 1];
fj3 = @(x, y, w, c) [0 1; -w^2 0];
bj3 = @(a, b, w, c) deal ([1 0; 0 0], [0 0; 1 0]);
guess = velm_bvpinit (linspace (0, 1, 5), [0.5 0.5]);
for o = {tight, velm_bvpset(tight, "Vectorized", "on"), velm_bvpset(tight, "FJacobian", fj3, "BCJacobian", bj3)}
  closed = velm_bvpset (o{1}, "FJacobian", [], "BCJacobian", []);
  if (! isempty (o{1}.FJacobian))
    closed = velm_bvpset (closed, "FJacobian", @(x, y) fj3 (x, y, 2, 0.5), ...
                          "BCJacobian", @(a, b) bj3 (a, b, 2, 0.5));
  end
  want = velm_bvp (@(x, y) f3 (x, y, 2, 0.5), @(a, b) b3 (a, b, 2, 0.5), guess, closed);
  assert (isequal (velm_bvp (f3, b3, guess, o{1}, 2, 0.5), want));
end
assert (isequal (velm_bvp (f3, b3, guess, [], 2, 0.5), ...
                 velm_bvp (@(x, y) f3 (x, y, 2, 0.5), @(a, b) b3 (a, b, 2, 0.5), guess)));
% With the unknown eigenvalue: odefun (x, y, lambda, s), and the Jacobians too.
odep = @(x, y, lambda, s) [y(2, :); -lambda * y(1, :)];
bcp = @(a, b, lambda, s) [a(1); b(1); a(2) - s];
fjp = @(x, y, lambda, s) deal ([0 1; -lambda 0], [0; -y(1)]);
bjp = @(a, b, lambda, s) deal ([1 0; 0 0; 0 1], [0 0; 1 0; 0 0], [0; 0; 0]);
given = velm_bvp (odep, bcp, init, velm_bvpset (tight, "FJacobian", fjp, "BCJacobian", bjp), 1);
assert (isequal (given, velm_bvp (ode, bc, init, velm_bvpset (tight, "FJacobian", fj, "BCJacobian", bj))));
assert (isequal (velm_bvp (odep, bcp, init, tight, 1), eig));
% A function that takes fewer raises its own error.
try
  velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4}, [], 1);
  error ("an extra parameter was dropped");
catch err
  assert (strcmp (err.identifier, "Octave:invalid-fun-call"), err.message);
end

% --- A solution widened by velm_bvpinit is the guess on the larger interval ------
% sin on [0, pi/2], held out to [0, 2]: y'' = -y with y(2) = sin 2.
narrow = velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - 1], cases{1, 4}, tight);
wide = velm_bvpinit (narrow, [0 2]);
assert (isequal (wide.x, [narrow.x 2]) && isequal (wide.y, [narrow.y narrow.y(:, end)]));
sol = velm_bvp (@unit_ode, @(a, b) [a(1); b(1) - sin(2)], wide, tight);
assert (sol.stats.success && max (abs (sol.y(1, :) - sin (sol.x))) < 1e-8);
% The parameters come along, or those given replace them.
assert (velm_bvpinit (eig, [-1 4]).parameters == eig.parameters);
assert (velm_bvpinit (eig, [-1 4], 5).parameters == 5);

% --- Errors -------------------------------------------------------------------
reference = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));
% The largest order, value alone: past every degree, so zero (an order
% counted past 2^31 - 1 overflowed here).
assert (velm_bvp_eval (reference, [1 2], [], 2^31 - 1), zeros (2, 2));
g = velm_bvpinit (linspace (0, 4, 5), [1 0]);
two = @(a, b) [a(1); b(1) + 2];
% {what, call, identifier, a part of the message}
errors = {
  "odefun's own error", @() velm_bvp(@(x, y) breaks_at(x, y, 2), two, g), "test:own", "odefun gave up at x = ";
  "the same, vectorized", @() velm_bvp(@(x, y) breaks_at(x, y, 2), two, g, velm_bvpset("Vectorized", "on")), "test:own", "gave up";
  "bcfun's own error", @() velm_bvp(odefun, @(a, b) error("test:bc", "no conditions"), g), "test:bc", "no conditions";
  "FJacobian's own error", @() velm_bvp(odefun, two, g, velm_bvpset("FJacobian", @(x, y) error("test:jac", "no Jacobian"))), "test:jac", "no Jacobian";
  "an odefun row", @() velm_bvp(@(x, y) [y(2) -y(1)], two, g), "velm_bvp:badShape", "odefun must be 2 x 1, got 1 x 2";
  "a short vectorized odefun", @() velm_bvp(@(x, y) y(1, :), two, g, velm_bvpset("Vectorized", "on")), "velm_bvp:badShape", "odefun must be 2 x ";
  "an odefun of class single", @() velm_bvp(@(x, y) single(y), two, g), "velm_bvp:badType", "single";
  "NaN at the first guess", @() velm_bvp(@(x, y) [y(2); 0 ./ (x > 3)], two, g), "velm_bvp:badFunction", "at x = ";
  "three residuals for two components", @() velm_bvp(odefun, @(a, b) [a; b(1)], g), "velm_bvp:badShape", "bcfun must be 2 x 1, got 3 x 1";
  "a wrong FJacobian", @() velm_bvp(odefun, two, g, velm_bvpset("FJacobian", @(x, y) 1)), "velm_bvp:badShape", "FJacobian must be 2 x 2, got 1 x 1";
  "x not increasing", @() velm_bvp(odefun, two, struct("x", [0 2 1 4], "y", zeros(2, 4))), "velm_bvp:badNodes", "solinit.x must be strictly increasing";
  "y of the wrong shape", @() velm_bvp(odefun, two, struct("x", [0 2 4], "y", zeros(2, 4))), "velm_bvp:badShape", "solinit.y must be 2 x 3, got 2 x 4";
  "no y", @() velm_bvp(odefun, two, struct("x", [0 4])), "velm_bvp:badGuess", "field y";
  "SingularTerm 3 x 3", @() velm_bvp(odefun, two, g, velm_bvpset("SingularTerm", eye(3))), "velm_bvp:badShape", "options.SingularTerm must be 2 x 2";
  "RelTol 0", @() velm_bvp(odefun, two, g, velm_bvpset("RelTol", 0)), "velm_bvp:badTolerance", "options.RelTol must be finite and greater than 0";
  "RelTol negative", @() velm_bvp(odefun, two, g, velm_bvpset("RelTol", -1e-3)), "velm_bvp:badTolerance", "options.RelTol";
  "BCTol negative", @() velm_bvp(odefun, two, g, velm_bvpset("BCTol", -1)), "velm_bvp:badTolerance", "options.BCTol must be finite and greater than 0, got -1";
  "ResidualTol negative", @() velm_bvp(odefun, two, g, velm_bvpset("ResidualTol", -1)), "velm_bvp:badTolerance", "options.ResidualTol must be finite and at least 0, got -1";
  "ResidualTol Inf", @() velm_bvp(odefun, two, g, velm_bvpset("ResidualTol", Inf)), "velm_bvp:badTolerance", "options.ResidualTol must be finite and at least 0, got Inf";
  "a complex guess (bvp4c's call takes none)", @() velm_bvp(odefun, two, struct("x", [0 4], "y", [1i 0; 0 0])), "velm_bvp:badGuess", "solinit.y must be a real full double array, got complex double";
  "AbsTol of three values", @() velm_bvp(odefun, two, g, velm_bvpset("AbsTol", [1 2 3] * 1e-6)), "velm_bvp:badShape", "options.AbsTol";
  "NMax below the points of x", @() velm_bvp(odefun, two, g, velm_bvpset("NMax", 4)), "velm_bvp:badOption", "options.NMax must be at least 5";
  "NMax not whole", @() velm_bvp(odefun, two, g, velm_bvpset("NMax", 10.5)), "velm_bvp:badOption", "options.NMax";
  "Verbose 3", @() velm_bvp(odefun, two, g, velm_bvpset("Verbose", 3)), "velm_bvp:badOption", "options.Verbose must be an integer from 0 to 2, got 3";
  "an interval too short", @() velm_bvp(odefun, two, struct("x", [0 1e-300], "y", zeros(2, 2))), "velm_bvp:badInterval", "solinit.x must span an interval at least 1e-150 long (on a shorter one the solver's 1/h^2 overflows double arithmetic), got [0, 1e-300]";
  "eval: a solution with no mesh", @() velm_bvp_eval(setfield(setfield(setfield(setfield(reference, "x", zeros(1, 0)), "y", zeros(2, 0)), "breaks", zeros(1, 0)), "degrees", zeros(1, 0)), 0.5), "velm_bvp_eval:badSolution", "sol is not a solution that velm_bvp made";
  "MaxMeshes 0", @() velm_bvp(odefun, two, g, velm_bvpset("MaxMeshes", 0)), "velm_bvp:badOption", "options.MaxMeshes must be an integer from 1 to 100000, got 0";
  "MaxMeshes not whole", @() velm_bvp(odefun, two, g, velm_bvpset("MaxMeshes", 2.5)), "velm_bvp:badOption", "options.MaxMeshes";
  "MaxMeshes a text", @() velm_bvp(odefun, two, g, velm_bvpset("MaxMeshes", "ten")), "velm_bvp:badOption", "options.MaxMeshes";
  "an unknown option", @() velm_bvp(odefun, two, g, struct("RelTol", 1e-3, "MaxIter", 4)), "velm_bvp:badOption", "MaxIter";
  "Vectorized 'yes'", @() velm_bvp(odefun, two, g, velm_bvpset("Vectorized", "yes")), "velm_bvp:badOption", "'on' or 'off'";
  "odefun not a function", @() velm_bvp(3, two, g), "velm_bvp:badType", "odefun must be a function";
  "a name of no function", @() velm_bvp(odefun, "no_such_function_here", g), "velm_bvp:badType", "bcfun names no function: 'no_such_function_here'";
  "solinit not a struct", @() velm_bvp(odefun, two, [0 1]), "velm_bvp:badType", "velm_bvpinit";
  "two outputs", @() two_outputs(odefun, two, g), "velm_bvp:tooManyOutputs", "";
  "eval: a point outside", @() velm_bvp_eval(reference, [1 4.5]), "velm_bvp_eval:badPoints", "xi must lie in the mesh [0, 4], got 4.5";
  "eval: NaN", @() velm_bvp_eval(reference, NaN), "velm_bvp_eval:badPoints", "NaN";
  "eval: no breaks", @() velm_bvp_eval(rmfield(reference, "breaks"), 1), "velm_bvp_eval:badSolution", "breaks";
  "eval: degrees of another mesh", @() velm_bvp_eval(setfield(reference, "degrees", reference.degrees(2:end)), 1), "velm_bvp_eval:badSolution", "degrees";
  "eval: a fractional degree", @() velm_bvp_eval(setfield(reference, "degrees", reference.degrees + 0.5), 1), "velm_bvp_eval:badSolution", "degree 1";
  "eval: y cut short", @() velm_bvp_eval(setfield(reference, "y", reference.y(:, 2:end)), 1), "velm_bvp_eval:badSolution", "sol.y";
  "eval: not a struct", @() velm_bvp_eval([1 2], 1), "velm_bvp_eval:badType", "velm_bvp returns";
  "eval: a negative order", @() velm_bvp_eval(reference, 1, [], -1), "velm_bvp_eval:badOrder", "";
  "eval: yp past the largest order", @() two_eval_outputs(reference, 1, [], 2^31 - 1), "velm_bvp_eval:badOrder", "yp";
  "eval: component 3 of 2", @() velm_bvp_eval(reference, 1, [1 3]), "velm_bvp_eval:badIndex", "idx must hold components from 1 to 2, got 3 at position 2";
  "eval: component 1.5", @() velm_bvp_eval(reference, 1, 1.5), "velm_bvp_eval:badIndex", "1.5";
};
for k = 1:rows (errors)
  [what, fn, id, part] = errors{k, :};
  try
    fn ();
    error ("test:bvp", "%s: no error", what);
  catch err
    assert (strcmp (err.identifier, id), "%s: %s (%s)", what, err.identifier, err.message);
    assert (isempty (part) || ! isempty (strfind (err.message, part)), "%s: %s", what, err.message);
  end
end
% The user's own error keeps its stack: it names the function that raised it.
try
  velm_bvp (@(x, y) breaks_at (x, y, 2), two, g);
catch err
  assert (any (strcmp ({err.stack.name}, "breaks_at")), "stack: %s", strjoin ({err.stack.name}, ", "));
end
% A solve inside a user's function: it runs as any other, and its error
% reaches the prompt through the outer solve.
inner = @() velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));
outer = velm_bvp (@(x, y) nested_ode (x, y, inner), @(a, b) [a(1); b(1) - 1], ...
                  velm_bvpinit (linspace (0, pi / 2, 3), [0.5 0.5]), velm_bvpset ("NMax", 20));
assert (outer.stats.success && isequal (inner (), reference));
try
  velm_bvp (@(x, y) nested_ode (x, y, @() velm_bvp (@(x, y) y(1), two, g)), two, g);
  error ("test:bvp", "the inner error was lost");
catch err
  assert (strcmp (err.identifier, "velm_bvp:badShape"), err.identifier);
end
% Nothing is left behind: the same solve gives the same bits after the errors.
after = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));
assert (isequal (after, reference));
