% VELM_CONTINUATION  Follow a branch of a collocation boundary-value problem in a parameter.
%
%   branch = velm_continuation (odefun, bcfun, solinit, k, pspan)
%   branch = velm_continuation (odefun, bcfun, solinit, k, pspan, options)
%   branch = velm_continuation (odefun, bcfun, solinit, k, pspan, options, p1, p2, ...)
%
%   Follows the solutions of y' = f(x, y, p) + S y / (x - a) on [a, b],
%   bc(y(a), y(b), p) = 0, as the parameter lam = p(k) varies, from the
%   solution near solinit until lam leaves pspan = [lo hi]. The branch is
%   traced by arclength, so it goes round folds, where lam turns back: each
%   fold is located to the tolerance. Every point is solved as velm_bvp
%   solves, on its own adaptive mesh, to the same tolerances.
%
%   odefun   as for velm_bvp, with the parameters: odefun (x, y, p)
%   bcfun    res = bcfun (ya, yb, p): n + m - 1 residuals, one fewer than
%            velm_bvp takes, since p(k) is the branch's and no condition
%            fixes it
%   solinit  the first guess, as velm_bvpinit makes it, with parameters:
%            solinit.parameters(k) is where the branch starts, inside pspan;
%            a solution of velm_bvp is a guess too. Its x must be strictly
%            increasing: multipoint conditions are not followed
%            (velm_continuation:badNodes)
%   k        which parameter is followed, 1 to numel (solinit.parameters)
%   pspan    [lo hi]: the branch ends where lam leaves it
%   options  a struct of velm_bvp's options (RelTol, AbsTol, BCTol,
%            ResidualTol, NMax, MaxMeshes, SingularTerm, FJacobian,
%            BCJacobian, Vectorized, Stats, Verbose; velm_bvpset makes
%            them, MaxPoints too; a Homotopy given is not used: a point
%            missed gets a shorter step; FJacobian and BCJacobian serve
%            every point's Newton's method and the linearisation that
%            locates the folds) and those of the branch, set as fields
%            (opts.MaxPoints = 400) or in struct (...):
%     MaxPoints  the most points of the branch (default 200)
%     Step       the first arclength step (default (hi - lo) / 50)
%     MaxStep    the largest step (default (hi - lo) / 5)
%     MinStep    the smallest step before the branch gives up (default
%                (hi - lo) * 1e-8; at most the largest step)
%     Measure    m = Measure (sol): the number each point is plotted by,
%                from its solution struct (default y(1) at a)
%     Verbose    0 silent, 1 a line at the end, 2 a line per point
%   p1, p2, ...  bvp4c's extra parameters, as velm_bvp takes them (options
%            may be [] before them): odefun, bcfun and the Jacobian
%            functions get them after their own inputs; Measure does not
%
%   branch is a struct with
%     p           the parameters at each point, one row per point
%     lam         p(k) at each point, a column
%     measure     Measure at each point (y(1) at a by default), for plots
%                 of the branch
%     sols        a cell column of the points' solutions, each a struct as
%                 velm_bvp returns (velm_bvp_eval evaluates them; their
%                 stats count the calls of the whole branch)
%     error       each point's largest error estimate over the tolerance
%     folds       p(k) at each fold located, a column
%     fold_sols   the solutions at the folds, a cell column
%     fold_after  the point each fold follows: it lies between sols{i} and
%                 sols{i + 1}, i = fold_after
%     fold_located  true for a fold located by its own system; false when
%                 that failed and folds holds the nearest point's p(k)
%     success     true when the branch reached an end of pspan
%     outcome     'converged' or why the branch stopped ('no_convergence',
%                 'node_limit', ...)
%     message     how the branch ended
%
%   A branch that stops early (too many points, a step below MinStep, a
%   point the solver cannot reach) is no error: branch holds the points
%   found, success is false, and the warning velm_continuation:stoppedEarly
%   says why. An error in a user function stops the branch and is raised as
%   that function raised it; wrong sizes of their outputs are the errors
%   velm_continuation:badShape and :badType.
%
%   Example: Bratu's problem y'' + lam exp(y) = 0, y(0) = y(1) = 0, has two
%   solutions for lam below 3.5138 and none above; the branch from lam =
%   0.1 turns back at the fold.
%     ode = @(x, y, lam) [y(2, :); -lam * exp(y(1, :))];
%     bc = @(ya, yb, lam) [ya(1); yb(1)];
%     init = velm_bvpinit (linspace (0, 1, 5), [0 0], 0.1);
%     opts = velm_bvpset ('RelTol', 1e-8, 'AbsTol', 1e-10, 'Vectorized', 'on');
%     branch = velm_continuation (ode, bc, init, 1, [0.05 4], opts);
%     branch.folds                                  % 3.5138
%     opts.Measure = @(sol) max (sol.y(1, :));
%     branch = velm_continuation (ode, bc, init, 1, [0.05 4], opts);
%     plot (branch.lam, branch.measure)
%
%   See also: velm_bvp, velm_bvpinit, velm_bvpset, velm_bvp_eval.
function varargout = velm_continuation (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % y' = -y, y(0) = lam: the branch is lam exp(-x), a straight line in lam.
%! branch = velm_continuation (@(x, y, lam) -y, @(a, b, lam) a - lam, ...
%!                             velm_bvpinit (linspace (0, 1, 4), 0.5, 0.5), 1, [0 1], ...
%!                             velm_bvpset ('RelTol', 1e-8));
%! assert (branch.success && isempty (branch.folds) && branch.lam(end) == 1);
%! assert (branch.measure, branch.lam, 1e-12);
%! assert (branch.sols{end}.y, exp (-branch.sols{end}.x), 1e-7);
%!error id=velm_continuation:badIndex velm_continuation (@(x, y, l) [y(2); -l * exp(y(1))], @(a, b, l) [a(1); b(1)], velm_bvpinit ([0 1], [0 0], 0.1), 2, [0 4])
%!error id=velm_continuation:badOption velm_continuation (@(x, y, l) [y(2); -l * exp(y(1))], @(a, b, l) [a(1); b(1)], velm_bvpinit ([0 1], [0 0], 0.1), 1, [0 4], struct ('MaxIter', 3))
