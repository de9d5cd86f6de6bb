% VELM_BVP  Solve a boundary-value problem by collocation on an adaptive mesh.
%
%   sol = velm_bvp (odefun, bcfun, solinit)
%   sol = velm_bvp (odefun, bcfun, solinit, options)
%   sol = velm_bvp (odefun, bcfun, solinit, options, p1, p2, ...)
%
%   Solves y' = f(x, y, p) + S y / (x - a) on [a, b] with the boundary
%   conditions bc(y(a), y(b), p) = 0, for n components y and m unknown
%   parameters p (none unless solinit has them). The solution is a
%   continuous piecewise polynomial, collocated at the Gauss points of each
%   element; the mesh is refined (elements split or raised in degree) until
%   the estimated error of every component meets AbsTol + RelTol * |y|
%   (and, with ResidualTol, the residual meets that). Complex problems are
%   refused, as bvp4c refuses them: split one into its real and imaginary
%   parts (2n real components), or call velm.solve_bvp from Python, which
%   does that split itself.
%
%   odefun   dydx = odefun (x, y), or odefun (x, y, p) with parameters: the
%            n x 1 column f at the point x (a scalar) and y (n x 1). With
%            Vectorized 'on' it is called once for many points: x 1 x N,
%            y n x N, and must return n x N. A function that works column
%            by column gives the same bits either way.
%   bcfun    res = bcfun (ya, yb), or bcfun (ya, yb, p): the n + m residuals,
%            a column, for y(a) and y(b) (n x 1 each).
%   solinit  the first guess, as velm_bvpinit makes it: x (the first mesh,
%            at least two points, strictly increasing from a to b, or with
%            points repeated for multipoint conditions, below), y (n x
%            numel (x), the guess there) and, for unknown parameters,
%            parameters (their guess, m values). A solution of velm_bvp is a
%            guess too, for continuation, and keeps its own mesh (breaks
%            and degrees) rather than every node made a break.
%   options  a struct, as velm_bvpset makes it (fields left [] take their
%            default, field names in any case):
%     RelTol        relative tolerance, > 0 (default 1e-3)
%     AbsTol        absolute tolerance, one value or one per component
%                   (default RelTol)
%     BCTol         the largest boundary residual allowed (default RelTol)
%     ResidualTol   the largest relative residual between the nodes, >= 0
%                   (default 0: not checked): at the k + 1 Gauss points and
%                   both ends of each element of degree k, the 2-norm over
%                   the components of (y' - f) / (1 + |f|); elements above
%                   it are refined as those above the error's tolerance
%                   are (RelTol bounds the error, not this residual)
%     NMax          the most nodes of a mesh (default 1000)
%     MaxMeshes     the most meshes tried, 1 to 100000 (default 60); a
%                   solve that needs more falls short
%     SingularTerm  S, n x n, for problems singular at x = a (then a must be
%                   where the singularity is; the conditions at a must make
%                   S y(a) = 0)
%     FJacobian     dfdy = FJacobian (x, y), or [dfdy, dfdp] = FJacobian (x,
%                   y, p): the partial derivatives of f at one point (n x n
%                   and n x m), called point by point; or a constant dfdy
%                   matrix, or a cell {dfdy, dfdp}. Without it the solver
%                   takes differences of odefun.
%     BCJacobian    [dbcdya, dbcdyb] = BCJacobian (ya, yb), or [dbcdya,
%                   dbcdyb, dbcdp] = BCJacobian (ya, yb, p), each (n + m) x n
%                   (and (n + m) x m); or a cell of those constant matrices
%     Vectorized    'on' or 'off' (default): how odefun is called
%     Stats         'on' prints a summary of the solve
%     Homotopy      'on' (default) or 'off': when Newton's method fails from
%                   the guess (after its own retries on split meshes), the
%                   solve follows a homotopy from the guess to the problem
%                   (y' = lam f + (1 - lam) y0', lam from 0 to 1) before it
%                   gives up; its meshes count against MaxMeshes. Not with a
%                   SingularTerm
%     Verbose       0 (default) silent, 1 a line at the end, 2 a line per mesh
%     MaxPoints     velm_continuation's, ignored here
%   p1, p2, ...  bvp4c's extra parameters (options may be [] before them):
%            each of odefun, bcfun, FJacobian and BCJacobian gets them after
%            its own inputs, odefun (x, y, p1, p2, ...), or odefun (x, y,
%            parameters, p1, p2, ...) with unknown parameters
%
%   sol is a struct with
%     x           the nodes of the final mesh, 1 x N (every break and the
%                 free nodes of each element)
%     y, yp       the solution and its derivative there, n x N: yp is
%                 velm_bvp_eval (sol, sol.x, 1), at a break the derivative
%                 of the element on its left (f(x, y, p) + S y / (x - a)
%                 only within the residual: the solution satisfies the
%                 equations at the Gauss points)
%     parameters  the parameters found (only with unknown parameters)
%     solver      'velm_bvp'
%     stats       nmeshes, niter (Newton iterations), nnodes, nelements,
%                 maxerr (the largest error estimate over the tolerance;
%                 with ResidualTol, or residual over it, if larger),
%                 maxres (the largest rms over an element of the residual
%                 (y' - f) / (1 + |f|)), bcres (the largest boundary
%                 residual), the calls of
%                 each function (nodefun, nbcfun, nfjac, nbcjac), success
%                 (true when the tolerance is met), outcome ('converged',
%                 'node_limit', 'no_convergence', 'tolerance_missed',
%                 'singular', 'callback_failed', 'bc_missed'; a tolerance
%                 below what rounding lets the solution reach ends as
%                 'tolerance_missed' once refinement stops lowering the
%                 estimate, the message saying so) and message
%     error       the largest estimated error of each component, n x 1
%     breaks, degrees
%                 the mesh: element e spans breaks(e) to breaks(e + 1) and
%                 holds a polynomial of degree degrees(e)
%     message     how the solve ended, and where when it fell short
%     regions     only with multipoint conditions: the regions' ends
%   velm_bvp_eval evaluates the solution and its derivatives anywhere.
%
%   Multipoint conditions, as bvp4c takes them: a point repeated in
%   solinit.x (x = [0 0.2 0.5 0.5 1], as velm_bvpinit takes it) splits [a,
%   b] into regions there, the guess having a column for each copy.
%   odefun and FJacobian then get the region after y, odefun (x, y,
%   region) or odefun (x, y, region, p), region from 1; bcfun (yl, yr) or
%   bcfun (yl, yr, p) gets yl(:, k) and yr(:, k), the values at the left
%   and right ends of region k, and returns n * R + m residuals, the
%   interface conditions (continuity, say) among them. A point may be
%   repeated only once (velm_bvp:badNodes), and not the first or the last
%   (velm_bvp:badInterval); BCJacobian is not taken then
%   (velm_bvp:badOption), and SingularTerm acts in the first region. sol.x
%   then holds each region's nodes in turn, the interface points twice;
%   breaks and degrees are of one mesh of [0, 1] that every region maps
%   onto, x = x_k + s (x_k+1 - x_k), and nnodes, nelements and NMax count
%   its nodes and elements; and velm_bvp_eval gives at an interface the
%   mean of the two regions' limits, as deval does. See
%   examples/two_layer_wall.m.
%
%   A solve that falls short of the tolerance (too many nodes, Newton's
%   method not converging, ...) is no error: sol holds the best solution
%   reached, stats.success is false, and the warning velm_bvp:notConverged
%   says why and where. An error in odefun, bcfun or a Jacobian function
%   stops the solve and is raised as that function raised it; Ctrl-C stops
%   it too. An output of the wrong size or class is the error
%   velm_bvp:badShape or velm_bvp:badType, naming the function.
%
%   Example: y'' + |y| = 0, y(0) = 0, y(4) = -2, has two solutions; the
%   guess picks one.
%     odefun = @(x, y) [y(2); -abs(y(1))];
%     bcfun = @(ya, yb) [ya(1); yb(1) + 2];
%     sol = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [1 0]));
%     other = velm_bvp (odefun, bcfun, velm_bvpinit (linspace (0, 4, 5), [-1 0]));
%     xs = linspace (0, 4, 200);
%     plot (xs, velm_bvp_eval (sol, xs)(1, :), xs, velm_bvp_eval (other, xs)(1, :))
%
%   Example: Mathieu's equation y'' + (lambda - 10 cos 2x) y = 0 on [0, pi]
%   with y'(0) = y'(pi) = 0, y(0) = 1: the eigenvalue lambda is a parameter.
%     ode = @(x, y, lambda) [y(2); -(lambda - 10 * cos(2 * x)) * y(1)];
%     bc = @(ya, yb, lambda) [ya(2); yb(2); ya(1) - 1];
%     init = velm_bvpinit (linspace (0, pi, 10), @(x) [cos(4 * x); -4 * sin(4 * x)], 15);
%     sol = velm_bvp (ode, bc, init, velm_bvpset ('RelTol', 1e-6));
%     sol.parameters                        % 17.0966
%
%   See also: velm_bvpinit, velm_bvpset, velm_bvp_eval, velm_mesh.
function varargout = velm_bvp (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % y'' = -y on [0, pi/2], y(0) = 0, y(pi/2) = 1: sin x.
%! sol = velm_bvp (@(x, y) [y(2); -y(1)], @(a, b) [a(1); b(1) - 1], ...
%!                 velm_bvpinit (linspace (0, pi / 2, 4), [0.5 0.5]), velm_bvpset ('RelTol', 1e-8));
%! assert (sol.stats.success);
%! assert (sol.y(1, :), sin (sol.x), 1e-7);
%! [~, yp] = velm_bvp_eval (sol, sol.x);
%! assert (isequal (sol.yp, yp));
%! assert (sol.yp(1, :), sol.y(2, :), 1e-7);
%!error <odefun must be 2 x 1> velm_bvp (@(x, y) y(1), @(a, b) [a(1); b(1)], velm_bvpinit ([0 1], [0 0]))
%!error id=velm_bvp:badOption velm_bvp (@(x, y) y, @(a, b) a, velm_bvpinit ([0 1], 0), struct ('Reltol', 1e-3, 'MaxIter', 3))
