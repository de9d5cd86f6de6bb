% velm_pdepe and velm_pdeval through the host: known solutions on slabs,
% cylinders and spheres, a system with an elliptic component, the ways of
% calling the user's functions, the solution struct, and velm_pdeval's two
% forms.
warning ("off", "backtrace");

function [c, f, s] = heat (x, t, u, dudx)
  % u_t = u_xx, written column by column so that it takes any number of points.
  c = ones (size (u));
  f = dudx;
  s = zeros (size (u));
end

function [c, f, s] = heat_and_elliptic (x, t, u, dudx)
  % u1_t = u1_xx and 0 = u2_xx + pi^2 u1: u2 = u1 with the same conditions.
  c = [ones(size (x)); zeros(size (x))];
  f = dudx;
  s = [zeros(size (x)); pi^2 * u(1, :)];
end

function [pl, ql, pr, qr] = zero_ends (xl, ul, xr, ur, t)
  pl = ul;
  ql = zeros (size (ul));
  pr = ur;
  qr = zeros (size (ur));
end

function [pl, ql, pr, qr] = surface_zero (xl, ul, xr, ur, t)
  % A body's surface held at 0; the centre takes no condition.
  pl = [];
  ql = [];
  pr = ur;
  qr = 0;
end

% --- Known solutions -----------------------------------------------------------
% {what, m, pdefun, icfun, bcfun, xmesh, tspan, options, exact (x, t) with the
% components stacked (npde x numel (x)), its x derivative, tolerance}
tight = odeset ("RelTol", 1e-9, "AbsTol", 1e-11);
tight.Degree = 6;
j01 = 2.404825557695773;   % the first zero of J0
decay = @(t, k) exp (-k^2 * t);
cases = {
  "slab, u = 0 at both ends", 0, @heat, @(x) sin(pi * x), @zero_ends, linspace(0, 1, 6), ...
    [0 0.05 0.1 0.2], tight, @(x, t) decay(t, pi) * sin(pi * x), ...
    @(x, t) decay(t, pi) * pi * cos(pi * x), 1e-7;
  "slab, no flux at 0 and u = 0 at 1", 0, @heat, @(x) cos(pi * x / 2), ...
    @(xl, ul, xr, ur, t) deal(0, 1, ur, 0), [0 0.3 0.5 1], [0 0.1 0.4], tight, ...
    @(x, t) decay(t, pi / 2) * cos(pi * x / 2), ...
    @(x, t) -decay(t, pi / 2) * pi / 2 * sin(pi * x / 2), 1e-7;
  "sphere, surface at 0, no condition at the centre", 2, @heat, @(x) sinc(x), ...
    @surface_zero, linspace(0, 1, 5), [0 0.02 0.1], tight, @(x, t) decay(t, pi) * sinc(x), ...
    @(x, t) decay(t, pi) * (cos(pi * x) - sinc(x)) ./ x, 1e-7;
  "cylinder, surface at 0", 1, @heat, @(x) besselj(0, j01 * x), @surface_zero, ...
    linspace(0, 1, 5), [0 0.05 0.2], tight, @(x, t) decay(t, j01) * besselj(0, j01 * x), ...
    @(x, t) -decay(t, j01) * j01 * besselj(1, j01 * x), 1e-7;
  "annulus 1 < r < 2 at its steady state log(r) / log(2)", 1, @heat, @(x) log(x) / log(2), ...
    @(xl, ul, xr, ur, t) deal(ul, 0, ur - 1, 0), linspace(1, 2, 6), [0 0.5 1], tight, ...
    @(x, t) log(x) / log(2), @(x, t) 1 ./ (x * log(2)), 1e-7;
  "a parabolic and an elliptic component", 0, @heat_and_elliptic, ...
    @(x) [sin(pi * x); sin(pi * x)], @zero_ends, linspace(0, 1, 6), [0 0.05 0.1], tight, ...
    @(x, t) decay(t, pi) * [sin(pi * x); sin(pi * x)], ...
    @(x, t) decay(t, pi) * pi * [cos(pi * x); cos(pi * x)], 1e-7;
};
for k = 1:rows (cases)
  [what, m, pdefun, icfun, bcfun, xmesh, tspan, opts, exact, slope, tol] = cases{k, :};
  [sol, info] = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, opts);
  npde = rows (exact (xmesh(1), tspan(1)));
  assert (size (sol, 1) == numel (tspan) && size (sol, 2) == numel (xmesh) ...
          && size (sol, 3) == npde && ndims (sol) == 2 + (npde > 1), what);
  assert (info.stats.success && strcmp (info.stats.outcome, "converged"), what);
  assert (isequal (info.t, tspan) && isequal (info.xmesh, xmesh) && info.m == m, what);
  xs = linspace (xmesh(1), xmesh(end), 41);
  xs(1) += 1e-3 * (m > 0 && xmesh(1) == 0);   % the slope of the sphere's exact form at 0
  for i = 1:numel (tspan)
    want = exact (xmesh, tspan(i));
    for c = 1:npde
      err = max (abs (sol(i, :, c) - want(c, :)));
      assert (err < tol, "%s: component %d at t = %g, error %g", what, c, tspan(i), err);
    end
    % Between the breaks, from the elements' polynomials.
    [u, dudx] = velm_pdeval (info, xs, i);
    assert (size (u, 1) == 1 && size (u, 2) == numel (xs) && size (u, 3) == npde);
    u = reshape (u, numel (xs), npde)';
    dudx = reshape (dudx, numel (xs), npde)';
    assert (max (abs (u - exact (xs, tspan(i)))(:)) < tol, "%s: velm_pdeval", what);
    assert (max (abs (dudx - slope (xs, tspan(i)))(:)) < 100 * tol, "%s: its slope", what);
  end
  % At the breaks velm_pdeval gives sol again; all times at once as one by one.
  all_times = velm_pdeval (info, xmesh);
  assert (all_times, sol, 1e-13);
  assert (isequal (velm_pdeval (info, xs, [numel(tspan) 1]), velm_pdeval (info, xs, [])([end 1], :, :)));
  printf ("%s: %d nodes, %d steps\n", what, info.stats.nnodes, info.stats.nsteps);
end

% --- The solution struct ---------------------------------------------------------
[sol, info] = velm_pdepe (cases{6, 2:8});
for f = {"solver", "m", "xmesh", "t", "meshes", "mesh", "values", "stats", "message"}
  assert (isfield (info, f{1}), "info lacks %s", f{1});
end
assert (strcmp (info.solver, "velm_pdepe") && numel (info.meshes) == 1 && isequal (info.mesh, [1 1 1]));
mesh = info.meshes(1);
assert (isequal (mesh.degrees, 6 * ones (1, 5)) && numel (mesh.x) == 31 && isequal (mesh.breaks, cases{6, 6}));
assert (iscell (info.values) && isequal (size (info.values{end}), [2 31]));
% The nodal values at the breaks are sol's.
[~, at] = ismember (info.xmesh, mesh.x);
assert (isequal (info.values{end}(:, at)', squeeze (sol(end, :, :))));
% It is plain data: saved and loaded, it evaluates to the same bits.
file = [tempname() ".mat"];
save ("-binary", file, "info");
kept = load (file);
delete (file);
assert (isequal (velm_pdeval (kept.info, [0.1 0.35]), velm_pdeval (info, [0.1 0.35])));
% A centre element of a body has Degree - 1 free nodes and its right end:
% even polynomials of degree 2 (Degree - 1) in x.
[~, body] = velm_pdepe (cases{3, 2:8});
assert (isequal (body.meshes.degrees, [10 6 6 6]) && numel (body.meshes.x) == 6 + 3 * 6);
% At Degree 1 the centre element still holds one free node: x^2, and
% 1 - x^2 starts exact.
[coarse, one] = velm_pdepe (2, @heat, @(x) 1 - x.^2, @surface_zero, [0 0.5 1], [0 0.1], ...
                            struct ("Degree", 1));
assert (isequal (one.meshes.degrees, [2 1]) && numel (one.meshes.x) == 3);
assert (coarse(1, 1), 1, 1e-15);
assert (velm_pdeval (one, one.xmesh), coarse, 1e-15);

% --- Vectorized 'on' and 'off', names and handles, give the same bits -----------------
for k = [1 3 6]
  [what, m, pdefun, icfun, bcfun, xmesh, tspan, opts] = cases{k, 1:8};
  [one, info_one] = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, opts);
  opts.Vectorized = "on";
  [all_at_once, info_all] = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, opts);
  assert (isequal (one, all_at_once) && isequal (info_one.values, info_all.values), what);
  assert (info_all.stats.npdefun < info_one.stats.npdefun / 5, what);
end
named = velm_pdepe (0, "heat", "sin", "zero_ends", [0 0.5 1], [0 0.1]);
assert (isequal (named, velm_pdepe (0, @heat, @sin, @zero_ends, [0 0.5 1], [0 0.1])));
% pdefun's c, f and s may be npde x 1 when vectorised, the same at every point.
opts = odeset ("Vectorized", "on");
a = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), @zero_ends, ...
                [0 0.5 1], [0 0.1], opts);
assert (isequal (a, velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], [0 0.1], opts)));

% pdepe's extra parameters, after options ([] holding their place): each of
% the three functions takes them after its own inputs, point by point and
% vectorised, with the bits of the same functions closed over them.
pdefun = @(x, t, u, dudx, D, k) deal (ones (size (u)), D * dudx, -k * u);
icfun = @(x, D, k) sin (pi * x) + k * x;
bcfun = @(xl, ul, xr, ur, t, D, k) deal (ul, 0, ur - k, 0);
closed = velm_pdepe (0, @(x, t, u, dudx) pdefun (x, t, u, dudx, 0.5, 2), @(x) icfun (x, 0.5, 2), ...
                     @(xl, ul, xr, ur, t) bcfun (xl, ul, xr, ur, t, 0.5, 2), [0 0.5 1], [0 0.05 0.1]);
assert (isequal (velm_pdepe (0, pdefun, icfun, bcfun, [0 0.5 1], [0 0.05 0.1], [], 0.5, 2), closed));
assert (isequal (velm_pdepe (0, pdefun, icfun, bcfun, [0 0.5 1], [0 0.05 0.1], ...
                             odeset ("Vectorized", "on"), 0.5, 2), closed));
% A function that takes fewer raises its own error.
try
  velm_pdepe (0, @heat, @sin, @zero_ends, [0 0.5 1], [0 0.1], [], 1);
  error ("an extra parameter was dropped");
catch err
  assert (strcmp (err.identifier, "Octave:invalid-fun-call"), err.message);
end

% --- Options ---------------------------------------------------------------------
% Those that change nothing are taken; the empty fields of odeset take the defaults.
plain = velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], [0 0.1 0.2]);
same = {odeset(), odeset("Refine", 4, "NormControl", "off", "BDF", "on", "JConstant", "on"), ...
        struct("reltol", 1e-3, "DEGREE", 4), []};
for o = same
  assert (isequal (plain, velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], ...
                                      [0 0.1 0.2], o{1})));
end
% Each option reaches the integration: a higher degree and tighter
% tolerances are more accurate, a lower order takes more steps, a short
% MaxStep too.
exact = exp (-pi^2 * 0.2) * sin (pi * [0 0.5 1]);
err = @(o) max (abs (velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], ...
                                 [0 0.1 0.2], o)(end, :) - exact));
assert (err (struct ("Degree", 8, "RelTol", 1e-8, "AbsTol", 1e-10)) < 1e-2 * err (struct ()));
steps = @(o) nthargout (2, @velm_pdepe, 0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], ...
                        [0 0.1 0.2], o).stats.nsteps;
base = steps (struct ("RelTol", 1e-6));
assert (steps (struct ("RelTol", 1e-6, "MaxOrder", 1)) > 2 * base);
assert (steps (struct ("RelTol", 1e-6, "MaxStep", 1e-3)) >= 200);
assert (steps (struct ("RelTol", 1e-6, "AbsTol", [1e-12])) > base);
% Adapt refines a front and stays within MaxNodes.
front = @(x) 1 ./ (1 + exp ((x - 0.5) / 0.01));
[~, fixed] = velm_pdepe (0, @(x, t, u, dudx) deal (1, 1e-4 * dudx, 0), front, ...
                         @(xl, ul, xr, ur, t) deal (0, 1, 0, 1), [0 1], [0 0.1]);
[~, adapted] = velm_pdepe (0, @(x, t, u, dudx) deal (1, 1e-4 * dudx, 0), front, ...
                           @(xl, ul, xr, ur, t) deal (0, 1, 0, 1), [0 1], [0 0.1], ...
                           struct ("Adapt", "on", "MaxNodes", 400));
assert (adapted.stats.nnodes > 4 * fixed.stats.nnodes && adapted.stats.nnodes <= 400);
assert (adapted.stats.success && all (diff (adapted.meshes(end).breaks) > 0));
lastwarn ("");
warning ("off", "velm_pdepe:failed", "local");
[short, capped] = velm_pdepe (0, @(x, t, u, dudx) deal (1, 1e-4 * dudx, 0), front, ...
                              @(xl, ul, xr, ur, t) deal (0, 1, 0, 1), [0 1], [0 0.1], ...
                              struct ("Adapt", "on", "MaxNodes", 20));
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_pdepe:failed") && strcmp (capped.stats.outcome, "node_limit"), msg);
assert (capped.stats.nnodes <= 20 && rows (short) == 2);
warning ("on", "velm_pdepe:failed", "local");

% Stats prints a summary in the user's terms; a quiet solve prints nothing
% (two elements miss the spatial goal: that warning is tested below).
call = "velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, [0 0.5 1], [0 0.1], struct ('Stats', '%s'));";
warning ("off", "velm_pdepe:spatialError", "local");
text = evalc (sprintf (call, "on"));
for must = {"velm_pdepe: integrated to t = 0.1", "estimated spatial error", "steps", "pdefun", "icfun", "bcfun"}
  assert (! isempty (strfind (text, must{1})), "Stats: %s", text);
end
assert (isempty (evalc (sprintf (call, "off"))));
warning ("on", "velm_pdepe:spatialError", "local");

% --- velm_pdeval from values alone: the chords and their slopes -------------------
xmesh = [0 0.2 0.5 1];
ui = [1 3 0 2];
xout = [0 0.1 0.2 0.35 0.5 0.75 1];
[u, dudx] = velm_pdeval (0, xmesh, ui, xout);
assert (u, [1 2 3 1.5 0 1 2], 1e-15);
assert (dudx, [10 10 10 -10 -10 4 4], 1e-13);   % a break takes the element on its left
assert (isequal (u([1 3 5 7]), ui));
assert (size (velm_pdeval (2, xmesh, ui', xout')), [7 1]);
assert (isempty (velm_pdeval (1, xmesh, ui, [])));
% A pdepe script's own call, sol(i, :, k) as ui: the slab's solution between the breaks.
[sol, info] = velm_pdepe (cases{1, 2:8});
x = linspace (0, 1, 101);
coarse = velm_pdeval (0, cases{1, 6}, sol(end, :), x);
fine = velm_pdeval (info, x, numel (info.t));
want = cases{1, 9} (x, info.t(end));
assert (max (abs (coarse - want)) < 0.03 && max (abs (fine - want)) < 1e-7);

% --- The spatial error estimate: a success on a fixed mesh that misses it warns ------
% Burgers' front on four elements is off by about 0.1 at RelTol 1e-10.
burgers = @(x, t, u, dudx) deal (1, 0.01 * dudx - u .^ 2 / 2, 0);
tight_burgers = odeset ("RelTol", 1e-10, "AbsTol", 1e-12);
lastwarn ("");
[~, rough] = velm_pdepe (0, burgers, @(x) sin (pi * x), @zero_ends, linspace (0, 1, 5), ...
                         [0 0.3 0.6], tight_burgers);
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_pdepe:spatialError"), "%s: %s", id, msg);
assert (rough.stats.success && strcmp (rough.stats.outcome, "converged"));
assert (rough.stats.maxerr > 1e6 && ! isempty (strfind (rough.message, "estimated spatial error")));
% Within the goal: no warning, and the estimate at most 1.
lastwarn ("");
[~, smooth] = velm_pdepe (0, @heat, @(x) sin (pi * x), @zero_ends, linspace (0, 1, 6), ...
                          [0 0.1], setfield (odeset ("RelTol", 1e-4, "AbsTol", 1e-4), "Degree", 8));
assert (isempty (lastwarn ()) && smooth.stats.maxerr > 0 && smooth.stats.maxerr <= 1, lastwarn ());

% --- Values the integrator made that are not finite are not pdefun's fault -----------
lastwarn ("");
warning ("off", "velm_pdepe:failed", "local");
[~, tiny] = velm_pdepe (0, @heat, @cos, @(xl, ul, xr, ur, t) deal (0, 1, 0, 1), [0 1e-300], [0 1]);
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_pdepe:failed") && strcmp (tiny.stats.outcome, "no_convergence"), msg);
assert (! isempty (regexp (msg, "the integrator's own u became (NaN|-?Inf) for component 1 at x = .* before pdefun was called", "once")), msg);
warning ("on", "velm_pdepe:failed", "local");

% --- A coupled nonlinear source: the same bits point by point and vectorised ---------
% Products alone round alike at a point and over a row; Octave's integer
% powers (u.^2, u.^-1) of a scalar and of a row are not the same formula.
function [c, f, s] = brusselator (x, t, u, dudx)
  grow = u(1, :) .* u(1, :) .* u(2, :);
  c = ones (size (u));
  f = 0.02 * dudx;
  s = [1 + grow - 4 * u(1, :); 3 * u(1, :) - grow];
end
warning ("off", "velm_pdepe:spatialError", "local");
coupled = {0, @brusselator, @(x) [1 + sin(2 * pi * x); 3 + 0 * x], ...
           @(xl, ul, xr, ur, t) deal ([0; 0], [1; 1], [0; 0], [1; 1]), linspace(0, 1, 6), [0 0.5 1 2]};
opts = setfield (odeset ("RelTol", 1e-8, "AbsTol", 1e-10), "Degree", 6);
[one, info_one] = velm_pdepe (coupled{:}, opts);
[many, info_many] = velm_pdepe (coupled{:}, setfield (opts, "Vectorized", "on"));
assert (isequal (one, many) && isequal (info_one.values, info_many.values));
warning ("on", "velm_pdepe:spatialError", "local");
