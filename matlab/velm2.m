% VELM2  Collocation: Lagrange interpolation weights at a point.
%
%   weights = velm2 (dim, n_total, point, nodes, deriv1)
%
%   Returns the values at point of the Lagrange basis polynomials of the
%   node set, so that the interpolant of values f at the nodes is
%   weights' * f. At a node the result is exactly 1 there and 0 elsewhere.
%   A NaN point counts as a hit on every node: the result is all ones. For
%   many points at once, with NaN rows for NaN points, see velm_interp.
%
%   Inputs:
%     dim      any number (kept for compatibility, not used)
%     n_total  number of nodes, 0 to 100 (truncated toward zero), not
%              n_interior: count the end nodes too
%     point    the abscissa; outside [0, 1] the formula extrapolates
%     nodes    the nodes from velm1, at least n_total values
%     deriv1   P' at the nodes from velm1, at least n_total values
%   Only the first n_total values of nodes and deriv1 are used.
%
%   Output:
%     weights  n_total x 1 column of Lagrange weights
%
%   Example:
%     [d1, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%     w = velm2 (5, 5, 0.3, x, d1);
%     w' * x.^2          % 0.09: quadratics are reproduced
%
%   See also: velm_interp, velm1, velm3.
function varargout = velm2 (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!assert (velm2 (2, 2, 0.25, [0; 1], [-1; 1]), [0.75; 0.25])
%!assert (velm2 (3, 3, 0.25, [0 0.5 1], [0.5 -0.25 0.5]), [0.375; 0.75; -0.125])
%!test
%! % At a node the weights are exactly 1 there and 0 elsewhere.
%! [d1, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%! assert (velm2 (5, 5, x(3), x, d1), [0; 0; 1; 0; 0]);
%!assert (size (velm2 (0, 0, 0.5, [], [])), [0 1])
%!error id=velm2:shortVector velm2 (3, 3, 0.5, [0 1], [1 1 1])
%!error id=velm2:tooManyNodes velm2 (0, 101, 0.5, 1:101, 1:101)
%!demo
%! % Interpolating x^2 from five nodes at 0.3 reproduces 0.09.
%! [d1, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%! w = velm2 (5, 5, 0.3, x, d1);
%! disp (w' * x.^2)
