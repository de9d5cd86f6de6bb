% velm_pdepe and velm_pdeval refuse what they cannot take under their own
% identifiers, raise the user's errors as the user's functions raised them,
% and return the output times reached, with a warning, when the
% integration stops short.
warning ("off", "backtrace");

function [c, f, s] = poisoned (x, t, u, dudx, state)
  % u_t = u_xx, and NaN for s from the first call past t = 0.25 on.
  if (t > 0.25)
    state("hit") = true;
  end
  c = 1;
  f = dudx;
  s = 0;
  if (isKey (state, "hit"))
    s = NaN;
  end
end

function [c, f, s] = raises_late (x, t, u, dudx)
  if (t > 0.15)
    error ("user:own", "pdefun gave up at t = %g", t);
  end
  c = 1;
  f = dudx;
  s = 0;
end

pde = @(x, t, u, dudx) deal (1, dudx, 0);
ic = @(x) sin (pi * x);
bc = @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0);
x = [0 0.5 1];
t = [0 0.1 0.2];
two = @(x, t, u, dudx) deal ([1; 1], dudx, [0; 0]);
two_ic = @(x) [sin(pi * x); 0];
two_bc = @(xl, ul, xr, ur, t) deal (ul, [0; 0], ur, [0; 0]);

% --- Refusals: {identifier, what the message must hold, the inputs} ------------------
refusals = {
  "velm_pdepe:badGeometry", "got 3", {3, pde, ic, bc, x, t};
  "velm_pdepe:badGeometry", "got 0.5", {0.5, pde, ic, bc, x, t};
  "velm_pdepe:notScalar", "m", {[0 1], pde, ic, bc, x, t};
  "velm_pdepe:badType", "m", {"slab", pde, ic, bc, x, t};
  "velm_pdepe:badType", "pdefun", {0, 1, ic, bc, x, t};
  "velm_pdepe:badType", "names no function", {0, pde, "no_such_function_here", bc, x, t};
  "velm_pdepe:badBreaks", "xmesh must increase", {0, pde, ic, bc, [0 0.5 0.5 1], t};
  "velm_pdepe:badBreaks", "xmesh must hold at least two", {0, pde, ic, bc, 1, t};
  "velm_pdepe:badBreaks", "xmesh must be finite", {0, pde, ic, bc, [0 NaN 1], t};
  "velm_pdepe:badBreaks", "tspan must increase", {0, pde, ic, bc, x, [0 0.2 0.1]};
  "velm_pdepe:badBreaks", "tspan must hold at least two", {0, pde, ic, bc, x, 0};
  "velm_pdepe:badBreaks", "not start below 0 when m > 0", {2, pde, ic, bc, [-1 0 1], t};
  "velm_pdepe:notVector", "xmesh", {0, pde, ic, bc, eye(2), t};
  "velm_pdepe:tooManyInputs", "expected 6 to 39 inputs (m, pdefun, icfun, bcfun, xmesh, tspan, options, p1, p2, ...), got 40", ...
    [{0, pde, ic, bc, x, t, []}, num2cell(1:33)];
  % Functions' outputs of the wrong size or class, named with where they came.
  "velm_pdepe:badShape", "icfun must return a column of the initial values, npde x 1, got 1 x 2, at x = 0", ...
    {0, pde, @(x) [x x], bc, x, t};
  "velm_pdepe:badType", "icfun must return real full double values, got complex double", ...
    {0, pde, @(x) 1i, bc, x, t};
  "velm_pdepe:badShape", "icfun must return u0 as a 1 x 1 column, got 2 x 1, at x = ", ...
    {0, pde, @(x) [x; x](1:1 + (x > 0)), bc, x, t};
  "velm_pdepe:badShape", "pdefun must return f as a 2 x 1 column, got 1 x 1, at t = 0, x = 0", ...
    {0, @(x, t, u, dudx) deal ([1; 1], 1, [0; 0]), two_ic, two_bc, x, t};
  "velm_pdepe:badType", "pdefun must return s as real full double values, got single, at t = 0", ...
    {0, @(x, t, u, dudx) deal (1, dudx, single (0)), ic, bc, x, t};
  "velm_pdepe:badShape", "pdefun must return c as 1 x 10 (or 1 x 1), got 1 x 9, at t = 0, x from 0 to 1", ...
    {0, @(x, t, u, dudx) deal (x(2:end), dudx, 0), ic, bc, [0 0.5 1], t, odeset("Vectorized", "on")};
  "velm_pdepe:badShape", "bcfun must return qr as a 2 x 1 column, got 1 x 2, at t = 0", ...
    {0, two, two_ic, @(xl, ul, xr, ur, t) deal (ul, [0; 0], ur, [0 0]), x, t};
  "velm_pdepe:badShape", "bcfun must return pl as a 1 x 1 column, got 0 x 0", ...
    {0, pde, ic, @(xl, ul, xr, ur, t) deal ([], [], ur, 0), x, t};
  % No finite values at the start.
  "velm_pdepe:badFunction", "icfun returned NaN for component 2 at x = 0.5", ...
    {0, two, @(x) [0; 0 ./ (x != 0.5)], two_bc, x, t};
  "velm_pdepe:badFunction", "pdefun returned Inf for component 1 at x = 0", ...
    {0, @(x, t, u, dudx) deal (1, dudx, 1 / x), ic, bc, x, t};
  % Options.
  "velm_pdepe:badOption", "field Reltols that velm_pdepe does not know", ...
    {0, pde, ic, bc, x, t, struct("Reltols", 1e-3)};
  "velm_pdepe:badOption", "options.Events is not supported", ...
    {0, pde, ic, bc, x, t, odeset("Events", @(t, y) y)};
  "velm_pdepe:badOption", "options.Mass", {0, pde, ic, bc, x, t, odeset("Mass", 1)};
  "velm_pdepe:badOption", "options.Jacobian", {0, pde, ic, bc, x, t, struct("Jacobian", 1)};
  "velm_pdepe:badOption", "options.OutputFcn", {0, pde, ic, bc, x, t, odeset("OutputFcn", @odeplot)};
  "velm_pdepe:badOption", "options.NonNegative", {0, pde, ic, bc, x, t, odeset("NonNegative", 1)};
  "velm_pdepe:badOption", "NormControl", {0, pde, ic, bc, x, t, odeset("NormControl", "on")};
  "velm_pdepe:badOption", "BDF", {0, pde, ic, bc, x, t, odeset("BDF", "off")};
  "velm_pdepe:badOption", "options.RelTol must be one real double", ...
    {0, pde, ic, bc, x, t, odeset("RelTol", [1e-3 1e-4])};
  "velm_pdepe:badOption", "options.Degree must be an integer from 1 to 32, got 33", ...
    {0, pde, ic, bc, x, t, struct("Degree", 33)};
  "velm_pdepe:badOption", "options.Degree must be an integer from 1 to 32, got 2.5", ...
    {0, pde, ic, bc, x, t, struct("Degree", 2.5)};
  "velm_pdepe:badOption", "options.MaxOrder must be an integer from 1 to 5, got 6", ...
    {0, pde, ic, bc, x, t, odeset("MaxOrder", 6)};
  "velm_pdepe:badOption", "options.Vectorized must be 'on' or 'off'", ...
    {0, pde, ic, bc, x, t, odeset("Vectorized", "yes")};
  "velm_pdepe:badOption", "options.Adapt must be 'on' or 'off'", ...
    {0, pde, ic, bc, x, t, struct("Adapt", "sometimes")};
  "velm_pdepe:badTolerance", "options.RelTol must be finite and greater than 0, got -1", ...
    {0, pde, ic, bc, x, t, odeset("RelTol", -1)};
  "velm_pdepe:badTolerance", "options.MaxStep must be finite and at least 0, got -1", ...
    {0, pde, ic, bc, x, t, odeset("MaxStep", -1)};
  "velm_pdepe:badShape", "options.AbsTol must have 2 values, got 3", ...
    {0, two, two_ic, two_bc, x, t, odeset("AbsTol", [1 2 3] * 1e-6)};
  "velm_pdepe:badType", "options must be one struct", {0, pde, ic, bc, x, t, 1};
  % velm_pdeval.
  "velm_pdeval:badPoints", "xout must lie in the mesh [0, 1], got 1.5", {0, [0 1], [1 2], [0 1.5]};
  "velm_pdeval:badShape", "ui must hold one value per point of xmesh, 2, got 3", ...
    {0, [0 1], [1 2 3], 0.5};
  "velm_pdeval:badBreaks", "xmesh must increase", {0, [1 0], [1 2], 0.5};
  "velm_pdeval:badGeometry", "m must be 0", {4, [0 1], [1 2], 0.5};
  "velm_pdeval:badType", "info must be one struct", {1, 0.5};
  "velm_pdeval:badSolution", "info is not a solution that velm_pdepe made: it has no field m", ...
    {struct("t", 1), 0.5};
  "velm_pdeval:tooFewInputs", "got 1", {struct("t", 1)};
};
% Cases made from a real solution, each with one field spoiled.
[~, info] = velm_pdepe (0, two, two_ic, two_bc, x, t);
spoil = {
  "t", [0 0.1], "one element per output time";
  "mesh", [1 1 2], "mesh(3) must be a mesh from 1 to 1";
  "m", 4, "its field m must be 0, 1 or 2";
  "values", {1, 2, 3}, "values{1} must be a real double array of npde x 9";
  "values", {info.values{1}, info.values{2}(:, 2:end), info.values{3}}, "values{2} must be a real double array of npde x 9";
  "values", {info.values{1}, info.values{2}(1, :), info.values{3}}, "values{2} must be";
  "mesh", [1 0.5 1], "mesh(2) must be a mesh from 1 to 1";
  "xmesh", 0, "its field xmesh must hold at least two values";
};
for k = 1:rows (spoil)
  bad = info;
  bad.(spoil{k, 1}) = spoil{k, 2};
  refusals(end+1, :) = {"velm_pdeval:badSolution", spoil{k, 3}, {bad, 0.5}};
end
% A sphere's meshes are made for its centre: with m or xmesh spoilt, that
% is what is named, not the meshes.
[~, ball] = velm_pdepe (2, two, two_ic, @(xl, ul, xr, ur, t) deal ([], [], ur, [0; 0]), x, t);
spoil = {"m", 0.5, "its field m must be 0, 1 or 2"; "xmesh", [], "xmesh must hold at least two"};
for k = 1:rows (spoil)
  bad = ball;
  bad.(spoil{k, 1}) = spoil{k, 2};
  refusals(end+1, :) = {"velm_pdeval:badSolution", spoil{k, 3}, {bad, 0.5}};
end
bad = info;
bad.meshes.degrees(1) = 3;
refusals(end+1, :) = {"velm_pdeval:badSolution", "nodes x of its mesh 1 are not those", {bad, 0.5}};
refusals(end+1, :) = {"velm_pdeval:badPoints", "xout", {info, [0.5 2]}};
refusals(end+1, :) = {"velm_pdeval:badIndex", "i must hold output times from 1 to 3 (those info.t holds), got 4", ...
                      {info, 0.5, [1 4]}};
for k = 1:rows (refusals)
  [id, excerpt, args] = refusals{k, :};
  fn = @velm_pdepe;
  if (strncmp (id, "velm_pdeval", 11))
    fn = @velm_pdeval;
  end
  try
    fn (args{:});
    error ("test:refusal", "case %d: expected %s, but it returned", k, id);
  catch err
    if (! strcmp (err.identifier, id) || isempty (strfind (err.message, excerpt)))
      error ("test:refusal", "case %d: expected %s with '%s', got %s: %s", k, id, excerpt, ...
             err.identifier, err.message);
    end
  end
end
% At most two outputs, and the Call's own counting.
expect_refusal ("velm_pdepe:tooManyOutputs", @velm_pdepe, {0, pde, ic, bc, x, t}, 3);
expect_refusal ("velm_pdeval:tooManyOutputs", @velm_pdeval, {0, [0 1], [1 2], 0.5}, 3);

% --- The user's errors, raised as they were -------------------------------------
own = {{0, @raises_late, ic, bc, x, t}, ...
       {0, pde, @(x) error("user:ic", "icfun gave up at x = %g", x), bc, x, t}, ...
       {0, pde, ic, @(xl, ul, xr, ur, t) error("user:bc", "bcfun gave up at t = %g", t), x, t}, ...
       {0, pde, ic, bc, x, t, odeset("Vectorized", "on")}};
own{4}{2} = @(x, t, u, dudx) raises_late (x, t, u, dudx);
ids = {"user:own", "user:ic", "user:bc", "user:own"};
for k = 1:numel (own)
  try
    velm_pdepe (own{k}{:});
    error ("test:own", "case %d returned", k);
  catch err
    assert (strcmp (err.identifier, ids{k}), "case %d: %s: %s", k, err.identifier, err.message);
    assert (! isempty (regexp (err.message, "^(pdefun|icfun|bcfun) gave up at [tx] = [0-9.]+$", "once")), ...
            err.message);
    if (k == 1)
      assert (strcmp (err.stack(1).name, "raises_late"), err.stack(1).name);
    end
  end
end
% After an error the next integration is whole.
assert (isequal (size (velm_pdepe (0, pde, ic, bc, x, t)), [3 3]));

% --- Stopping short: the output times reached, and a warning that says where ---------
lastwarn ("");
state = containers.Map ();
[sol, info] = velm_pdepe (0, @(x, t, u, dudx) poisoned (x, t, u, dudx, state), ic, bc, ...
                          linspace (0, 1, 6), linspace (0, 1, 11));
[msg, id] = lastwarn ();
assert (strcmp (id, "velm_pdepe:failed"), id);
assert (! isempty (regexp (msg, "^velm_pdepe: stopped at t = 0\\.2\\d*: pdefun returned NaN for component 1 at x = 0$", "once")), msg);
assert (strcmp (["velm_pdepe: " info.message], msg) && strcmp (info.stats.message, info.message));
assert (! info.stats.success && strcmp (info.stats.outcome, "callback_failed"));
assert (isequal (info.t, [0 0.1 0.2]) && isequal (size (sol), [3 6]));
assert (numel (info.values) == 3 && numel (info.mesh) == 3);
assert (max (abs (sol(3, :) - exp (-pi^2 * 0.2) * sin (pi * linspace (0, 1, 6)))) < 1e-2);
% The partial solution is a solution: velm_pdeval takes it.
assert (size (velm_pdeval (info, [0.3 0.6])), [3 2]);
% With several components, sol keeps its three dimensions.
state = containers.Map ();
warning ("off", "velm_pdepe:failed", "local");
sol = velm_pdepe (0, @(x, t, u, dudx) deal ([1; 1], dudx, [0; 1] * nthargout (3, @poisoned, x, t, u, dudx, state)), ...
                  two_ic, two_bc, x, [0 0.1 0.2 0.3]);
assert (isequal (size (sol), [3 3 2]));
% A boundary value that is not finite is named by its function, component and end.
lastwarn ("");
[sol, info] = velm_pdepe (0, two, two_ic, ...
                          @(xl, ul, xr, ur, t) deal (ul, [0; 0], [ur(1); ur(2) + 0 ./ (t <= 0.15)], [0; 0]), ...
                          x, t);
assert (! isempty (regexp (info.message, "^stopped at t = 0\\.1\\d*: bcfun returned NaN for component 2 at x = 1$", "once")), ...
        info.message);
assert (isequal (size (sol), [2 3 2]) && strcmp (info.stats.outcome, "callback_failed"));

% Memory that cannot be had: the band Jacobian of 100 components on elements
% of degree 32 needs about 500 MiB, and the process is held to 256 MiB more
% than it has. The identifier is outOfMemory, as velm_bvp's.
[found, ~] = system ("command -v prlimit");
if (found == 0)
  kb = str2double (regexp (fileread ("/proc/self/status"), "VmSize:\\s+(\\d+)", "tokens"){1}{1});
  n = 100;
  many = {0, @(x, t, u, dudx) deal (ones (size (u)), dudx, zeros (size (u))), @(x) zeros (n, 1), ...
          @(xl, ul, xr, ur, t) deal (zeros (n, 1), ones (n, 1), zeros (n, 1), ones (n, 1)), ...
          [0 0.5 1], [0 1], struct("Degree", 32)};
  assert (system (sprintf ("prlimit --pid %d --as=%d:", getpid (), kb * 1024 + 2^28)) == 0);
  try
    velm_pdepe (many{:});
    err = struct ("identifier", "", "message", "no error");
  catch err
  end
  assert (system (sprintf ("prlimit --pid %d --as=unlimited:", getpid ())) == 0);
  assert (strcmp (err.identifier, "velm_pdepe:outOfMemory"), err.message);
  assert (strcmp (err.message, "velm_pdepe: not enough memory for the integrator"), err.message);
else
  printf ("prlimit not found: the out-of-memory case is not run\n");
end
