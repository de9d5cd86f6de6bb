% VELM_PDEPE  Solve parabolic and elliptic PDEs in 1-D: Lobatto collocation elements, BDF in time.
%
%   sol = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan)
%   sol = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, options)
%   sol = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, options, p1, p2, ...)
%   [sol, info] = velm_pdepe (...)
%
%   Solves the npde equations
%     c(x, t, u, du/dx) .* du/dt = x^-m d/dx (x^m f(x, t, u, du/dx)) + s(x, t, u, du/dx)
%   for a <= x <= b and t0 <= t <= tf, from the initial values u(x, t0),
%   with the conditions p(x, t, u) + q(x, t) .* f = 0 at x = a and x = b.
%   The calling convention is that of MATLAB's pdepe. In space, the
%   solution is a polynomial on each element between two breaks, at its
%   Lobatto nodes, and each element's equations are their weak form with
%   the element's own quadrature; in time, the nodal values are integrated
%   by variable-order BDF formulas with error control (SUNDIALS IDA).
%
%   m        0 (a slab), 1 (a cylinder) or 2 (a sphere). Where m > 0 and
%            a = 0 the centre needs no condition: the solution is even about
%            it and the left condition is not used.
%   pdefun   [c, f, s] = pdefun (x, t, u, dudx): x and t scalars, u and dudx
%            npde x 1; c, f and s npde x 1 each. A component whose c is 0
%            is elliptic: its equation holds at every t without u_t. With
%            Vectorized 'on', x is a 1 x N row, u and dudx are npde x N, and
%            c, f and s are npde x N (or npde x 1, the same at every point).
%            pdefun gets the same values either way, so the solutions are
%            the same bits when pdefun gives the same bits for a point as
%            for its column of a row: products, sums and functions such as
%            exp do, but Octave computes integer powers (u.^2, u.^-1) of a
%            scalar by another formula than of a row, and they may differ
%            in the last bit; write u(1, :) .* u(1, :) for the same bits.
%   icfun    u0 = icfun (x): the initial values at x, npde x 1 (vectorised:
%            x 1 x N, u0 npde x N). Its values at xmesh(1) fix npde.
%   bcfun    [pl, ql, pr, qr] = bcfun (xl, ul, xr, ur, t): npde x 1 each,
%            for ul = u(xl, t) and ur = u(xr, t) at the ends xl = a and
%            xr = b. At the centre of a body pl and ql are not used, and may
%            be [].
%   xmesh    the breaks, at least two, increasing, from a to b. The
%            solution is returned there; between them each element holds a
%            polynomial of degree options.Degree.
%   tspan    the output times, at least two, increasing, from t0 to tf.
%   options  a struct, as odeset makes it (field names in any case; a field
%            left [] takes its default):
%     RelTol       relative tolerance of the time integration (1e-3)
%     AbsTol       absolute tolerance, one value or one per component (1e-6)
%     InitialStep  the first step (default: the integrator's own choice)
%     MaxStep      the longest step (default: no limit)
%     MaxOrder     the highest order of the BDF formulas, 1 to 5 (5)
%     Vectorized   'on' or 'off' (default): how pdefun and icfun are called
%     Stats        'on' prints a summary of the integration
%   and velm's own options, set as fields of the struct (odeset warns
%   about names it does not know, so set them after it: options.Degree = 6):
%     Degree       the degree of the elements, 1 to 32 (4)
%     Adapt        'on' fits the mesh to the initial values, then re-adapts
%                  it every 10 steps and at each output time, halving the
%                  elements whose Legendre coefficients show an error above
%                  the goal (and joining again the halves well below it);
%                  the breaks of xmesh stay ('off')
%     AdaptTol     the elements' error goal (default: RelTol with AbsTol)
%     MaxNodes     the most nodes an adapted mesh may have (5000)
%   Refine, OutputSel and JConstant change nothing here and are ignored.
%   Events, Mass, MStateDependence, MvPattern, MassSingular, Jacobian,
%   JPattern, NonNegative, OutputFcn and InitialSlope, NormControl 'on',
%   BDF 'off' and any field velm_pdepe does not know are refused as
%   velm_pdepe:badOption, since ignoring them would change the answer.
%   p1, p2, ...  at most 32 values handed on, after their own inputs, to
%            pdefun, icfun and bcfun alike: pdefun (x, t, u, dudx, p1, p2),
%            icfun (x, p1, p2), bcfun (xl, ul, xr, ur, t, p1, p2); options
%            may be [] to hold their place.
%
%   sol(i, j, k) is component k at tspan(i) and xmesh(j): numel (tspan) x
%   numel (xmesh) x npde, or numel (tspan) x numel (xmesh) when npde is 1.
%
%   info, the whole solution, is a struct of plain fields (it can be saved):
%     solver   'velm_pdepe'
%     m, xmesh as given (xmesh a row)
%     t        the output times reached, a row
%     meshes   a struct array of the meshes of the output times: breaks,
%              degrees (of each element's polynomial in x: Degree, and
%              2 (Degree - 1) for the centre element of a body, whose
%              polynomials are even) and x (the nodes)
%     mesh     the mesh of each output time, an index into meshes
%     values   a cell of the values at the nodes at each output time,
%              values{i} npde x numel (meshes(mesh(i)).x)
%     stats    nsteps, nresiduals (evaluations of all the equations),
%              njacobians, nmeshes (the meshes integrated on, those between
%              output times too), nnodes (of the last mesh), the calls of
%              each function (npdefun, nicfun, nbcfun), maxerr (the largest
%              estimated spatial error over the output times, relative to
%              the elements' goal AbsTol + RelTol |u|, or AdaptTol: from each
%              element's last Legendre coefficients), success, outcome
%              ('converged', 'no_convergence', 'callback_failed',
%              'interrupted' or 'node_limit') and message
%     message  how the integration ended, and where when it stopped short
%   velm_pdeval evaluates it, and its slope, anywhere.
%
%   An integration that stops short is no error: sol holds the output times
%   reached (its first rows, those of info.t), and the warning
%   velm_pdepe:failed says why and where: the integrator's failure, or
%   the function that returned a value that is not finite, with t, x and
%   the component. Adaptivity that would need more than MaxNodes halves
%   only the elements furthest above the goal that MaxNodes leaves room
%   for, and warns too. The time integration controls the error in time
%   only: on a fixed mesh whose estimated spatial error (info.stats.maxerr)
%   is above 1, the integration is still a success, but the message says
%   so and the warning velm_pdepe:spatialError is given; more elements, a
%   higher Degree or Adapt 'on' lower it. Values that the integrator itself
%   made not finite (the solution overflowed, or elements too short or
%   steps too long for double arithmetic) stop it before pdefun sees them,
%   and the message says they were its own. Memory that cannot be had is
%   the error velm_pdepe:outOfMemory. An error in pdefun, icfun or bcfun stops the
%   integration and is raised as that function raised it; Ctrl-C stops it
%   too. An output of the wrong size or class is the error
%   velm_pdepe:badShape or velm_pdepe:badType, naming the function, the
%   output, t and x.
%
%   Example: the heat equation u_t = u_xx on 0 < x < 1 with u = 0 at both
%   ends and u(x, 0) = sin(pi x), whose solution is exp(-pi^2 t) sin(pi x).
%     pdefun = @(x, t, u, dudx) deal (1, dudx, 0);
%     icfun = @(x) sin (pi * x);
%     bcfun = @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0);
%     x = linspace (0, 1, 11);
%     t = linspace (0, 0.5, 6);
%     sol = velm_pdepe (0, pdefun, icfun, bcfun, x, t);
%     max (max (abs (sol - exp (-pi^2 * t') * sin (pi * x))))
%
%   Example: a sphere cooling from sin(pi r) / (pi r), its surface held at
%   0: no condition at the centre. velm's own options are fields set after
%   odeset; info gives the temperature between the breaks.
%     options = odeset ('RelTol', 1e-6, 'AbsTol', 1e-9);
%     options.Degree = 6;
%     [sol, info] = velm_pdepe (2, @(r, t, u, dudr) deal (1, dudr, 0), ...
%                               @(r) sinc (r), @(rl, ul, rr, ur, t) deal ([], [], ur, 0), ...
%                               linspace (0, 1, 6), [0 0.05 0.1], options);
%     r = linspace (0, 1, 101);
%     [u, dudr] = velm_pdeval (info, r, 3);
%     max (abs (u - exp (-pi^2 * 0.1) * sinc (r)))
%
%   See also: velm_pdeval, odeset, velm_bvp, velm_mesh.
function varargout = velm_pdepe (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % The heat equation on a slab: exp(-pi^2 t) sin(pi x).
%! x = linspace (0, 1, 6);
%! t = [0 0.1 0.2];
%! [sol, info] = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), ...
%!                           @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), x, t, ...
%!                           odeset ('RelTol', 1e-8, 'AbsTol', 1e-10));
%! assert (size (sol), [3 6]);
%! assert (sol, exp (-pi^2 * t') * sin (pi * x), 1e-7);
%! assert (info.stats.success && isequal (info.t, t));
%!error <m must be 0 \(slab\), 1 \(cylinder\) or 2 \(sphere\), got 3> velm_pdepe (3, @(x, t, u, dudx) deal (1, dudx, 0), @(x) 0, @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), [0 1], [0 1])
%!error id=velm_pdepe:badOption velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) 0, @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), [0 1], [0 1], odeset ('Mass', eye (2)))
