% velm_bvp with multipoint conditions, as bvp4c takes them: heat through two
% layers against its exact solution, the solution's layout and evaluation,
% and the refusals of bad region layouts.
k = [1 4];
xi = 0.4;
C = (k(1) * (exp (1) - exp (xi)) - k(2) * (1 - exp (xi))) / (k(2) * xi + k(1) * (1 - xi));
u = {@(x) (1 - exp (x) + C * x) / k(1), @(x) (exp (1) - exp (x) + C * (x - 1)) / k(2)};
q = @(x) C - exp (x);
odefun = @(x, y, region) [y(2) / k(region); -exp(x)];
bcfun = @(yl, yr) [yl(1, 1); yr(1, 2); yr(1, 1) - yl(1, 2); yr(2, 1) - yl(2, 2)];
g = velm_bvpinit ([0 0.2 xi xi 0.7 1], [0 0]);
tight = velm_bvpset ("RelTol", 1e-10, "AbsTol", 1e-10);
vectorized = @(x, y, region) [y(2, :) / k(region); -exp(x)];
jacobian = @(x, y, region) [0 1 / k(region); 0 0];
% {what, odefun, options}: the same solution however f comes.
ways = {
  "pointwise", odefun, tight;
  "vectorized", vectorized, velm_bvpset(tight, "Vectorized", "on");
  "with FJacobian", odefun, velm_bvpset(tight, "FJacobian", jacobian);
};
for w = 1:rows (ways)
  [what, f, opts] = ways{w, :};
  sol = velm_bvp (f, bcfun, g, opts);
  assert (sol.stats.success, "%s: %s", what, sol.message);
  assert (isequal (sol.regions, [0 xi 1]), what);
  % Each region's nodes in turn: the interface ends the first and starts
  % the second.
  N = numel (sol.x) / 2;
  assert (isequal (sol.x([1 N N + 1 end]), [0 xi xi 1]), what);
  assert (numel (sol.breaks) == numel (sol.degrees) + 1 && sol.breaks(end) == 1, what);
  for r = 1:2
    at = (r - 1) * N + (1:N);
    assert (max (abs (sol.y(1, at) - u{r} (sol.x(at)))) < 1e-9, "%s: region %d", what, r);
    assert (max (abs (sol.y(2, at) - q (sol.x(at)))) < 1e-9, what);
    assert (max (abs (sol.yp(1, at) - q (sol.x(at)) / k(r))) < 1e-8, what);
  end
  % Between the nodes; at the interface the mean of the two regions'
  % limits (u' = q / k jumps there).
  [y, yp] = velm_bvp_eval (sol, [0.1 xi 0.8]);
  assert (max (abs (y(1, :) - [u{1}(0.1) u{1}(xi) u{2}(0.8)])) < 1e-9, what);
  assert (abs (yp(1, 2) - (q (xi) / k(1) + q (xi) / k(2)) / 2) < 1e-7, what);
  assert (abs (velm_bvp_eval (sol, 0.8, 1, 1) - q (0.8) / k(2)) < 1e-7, what);
end
% An unknown parameter comes after the region, and bvp4c's extra
% parameters after both: the second layer's conductivity from the flux out.
ode_p = @(x, y, region, kp, first) [y(2) / [first kp](region); -exp(x)];
bc_p = @(yl, yr, kp, first) [bcfun(yl, yr); yr(2, 2) - q(1)];
% (q = -1 in the guess: where q = 0 the conductivity acts on nothing)
found = velm_bvp (ode_p, bc_p, velm_bvpinit ([0 0.2 xi xi 0.7 1], [0 -1], 2), tight, k(1));
assert (found.stats.success && abs (found.parameters - k(2)) < 1e-8, found.message);
% A two-point solution has no regions field.
plain = velm_bvp (@(x, y) [y(2); -exp(x)], @(a, b) [a(1); b(1)], velm_bvpinit ([0 0.5 1], [0 0]));
assert (! isfield (plain, "regions"));

% --- Errors -------------------------------------------------------------------
three = @(yl, yr) [yl(1, 1); yr(1, 2); yr(1, 1) - yl(1, 2)];
% {what, call, identifier, a part of the message}
errors = {
  "a point three times", @() velm_bvp(odefun, bcfun, velm_bvpinit([0 xi xi xi 1], [0 0])), "velm_bvp:badNodes", "solinit.x may repeat a point only once (two copies split [a, b] into regions), got 0.4 three times from position 2";
  "the first point repeated", @() velm_bvp(odefun, bcfun, velm_bvpinit([0 0 xi xi 1], [0 0])), "velm_bvp:badInterval", "solinit.x must not repeat its first or last point, 0: that region would have zero length";
  "the last point repeated", @() velm_bvp(odefun, bcfun, velm_bvpinit([0 xi xi 1 1], [0 0])), "velm_bvp:badInterval", "last point, 1";
  "bcfun of n + m residuals", @() velm_bvp(odefun, three, g), "velm_bvp:badShape", "bcfun must be 4 x 1, got 3 x 1";
  "BCJacobian", @() velm_bvp(odefun, bcfun, g, velm_bvpset("BCJacobian", @(yl, yr) deal(zeros(4), zeros(4)))), "velm_bvp:badOption", "BCJacobian is not taken with multipoint conditions";
  "velm_continuation", @() velm_continuation(@(x, y, region, p) odefun(x, y, region), @(yl, yr, p) bcfun(yl, yr)(1:3), velm_bvpinit([0 0.2 xi xi 0.7 1], [0 0], 1), 1, [0 2]), "velm_continuation:badNodes", "solinit.x must be strictly increasing here: it repeats 0.4 at position 4";
  "eval: a point outside", @() velm_bvp_eval(sol, 1.5), "velm_bvp_eval:badPoints", "xi must lie in the mesh [0, 1], got 1.5";
  "eval: regions not increasing", @() velm_bvp_eval(setfield(sol, "regions", [0 1 xi]), 0.5), "velm_bvp_eval:badSolution", "sol.regions";
  "eval: one region's columns", @() velm_bvp_eval(setfield(sol, "y", sol.y(:, 1:N)), 0.5), "velm_bvp_eval:badSolution", "in each region";
};
for e = 1:rows (errors)
  [what, fn, id, part] = errors{e, :};
  try
    fn ();
    error ("test:bvp", "%s: no error", what);
  catch err
    assert (strcmp (err.identifier, id), "%s: %s (%s)", what, err.identifier, err.message);
    assert (isempty (part) || ! isempty (strfind (err.message, part)), "%s: %s", what, err.message);
  end
end
