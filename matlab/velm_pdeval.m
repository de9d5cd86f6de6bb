% VELM_PDEVAL  Values and slopes of a velm_pdepe solution, from its collocation elements.
%
%   [u, dudx] = velm_pdeval (info, xout)
%   [u, dudx] = velm_pdeval (info, xout, i)
%   [uout, duoutdx] = velm_pdeval (m, xmesh, ui, xout)
%
%   With info, the second output of velm_pdepe: the solution and its
%   derivative in x at the points xout (within xmesh(1) .. xmesh(end)) and
%   the output times info.t(i) (all when i is left out or []), from the
%   polynomial of each element at its nodes, so as accurate as the
%   solution itself.
%   u(r, j, k) is component k at info.t(i(r)) and xout(j), as velm_pdepe's
%   sol holds them: numel (i) x numel (xout) x npde, or numel (i) x
%   numel (xout) when npde is 1 (so one time gives a row). At a break
%   dudx is the slope of the element on its left.
%
%   With m, xmesh and ui, the values of one component at one time at
%   xmesh (ui = sol(i, :, k)), as MATLAB's pdeval takes them: the
%   piecewise-linear interpolant of ui and its slope, in the shape of xout.
%   From the values at the breaks alone this is accurate to first order
%   only; the info form is the accurate one, wherever info is at hand.
%
%   Example: the heat equation on a slab, between the breaks.
%     [sol, info] = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), ...
%                               @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), ...
%                               linspace (0, 1, 5), [0 0.1 0.2]);
%     x = linspace (0, 1, 101);
%     [u, dudx] = velm_pdeval (info, x, 3);        % at t = 0.2
%     [ul, dudxl] = velm_pdeval (0, linspace (0, 1, 5), sol(3, :), x);
%     plot (x, u, x, ul)
%
%   See also: velm_pdepe.
function varargout = velm_pdeval (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! x = [0 0.5 1];
%! [sol, info] = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), ...
%!                           @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), x, [0 0.1], ...
%!                           odeset ('RelTol', 1e-8, 'AbsTol', 1e-10));
%! [u, dudx] = velm_pdeval (info, [0.25 0.5], 2);
%! assert (size (u), [1 2]);
%! assert (u, exp (-pi^2 * 0.1) * sin (pi * [0.25 0.5]), 1e-4);
%! assert (velm_pdeval (info, x), sol, 1e-14);
%! % From values alone: the chords between the breaks.
%! [ul, dl] = velm_pdeval (0, x, [0 1 0], [0.25; 0.75]);
%! assert ([ul, dl], [0.5 2; 0.5 -2], 1e-15);
%!error id=velm_pdeval:badPoints velm_pdeval (0, [0 1], [0 1], 2)
%!error id=velm_pdeval:badSolution velm_pdeval (struct ('m', 0), 0.5)
