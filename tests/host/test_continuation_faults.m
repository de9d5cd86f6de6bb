% velm_continuation when the user's function fails on the way: past the
% first two points, inside an arclength step or at the fold. The error
% comes out as the function raised it, and the host lives on.
warning ("off", "backtrace");

function f = gives_up (x, y, lam, from)
  if (lam > from)
    error ("test:own", "odefun gave up at lam = %g", lam);
  end
  f = [y(2, :); -lam * exp(y(1, :))];
end

bc = @(ya, yb, lam) [ya(1); yb(1)];
init = velm_bvpinit (linspace (0, 1, 5), [0 0], 0.1);
tight = velm_bvpset ("RelTol", 1e-8, "AbsTol", 1e-10, "Vectorized", "on");
% Past the second point, near the fold, and after it on the way down.
for from = [1, 3.5]
  try
    velm_continuation (@(x, y, l) gives_up (x, y, l, from), bc, init, 1, [0.05 4], tight);
    error ("test:continuation", "from %g: no error", from);
  catch err
    assert (strcmp (err.identifier, "test:own"), "from %g: %s (%s)", from, err.identifier, err.message);
    assert (! isempty (strfind (err.message, "odefun gave up at lam = ")), err.message);
  end
end
% The branch after the errors is the branch before them.
branch = velm_continuation (@(x, y, l) gives_up (x, y, l, Inf), bc, init, 1, [0.05 4], tight);
assert (branch.success && numel (branch.folds) == 1);
