% VELM2  Lagrange interpolation weights at a point.
%
%   weights = velm2 (dim, n_total, point, nodes, deriv1)
%
%   Returns the values at point of the Lagrange basis polynomials of the
%   node set, so that the interpolant of values f at the nodes is
%   weights' * f. At a node the result is exactly 1 there and 0 elsewhere.
%
%   Inputs:
%     dim      any number (kept for compatibility, not used)
%     n_total  number of nodes, 0 to 100 (truncated toward zero)
%     point    the abscissa; outside [0, 1] the formula extrapolates
%     nodes    the nodes from velm1, at least n_total values
%     deriv1   P' at the nodes from velm1, at least n_total values
%   Only the first n_total values of nodes and deriv1 are used.
%
%   Output:
%     weights  n_total x 1 column of Lagrange weights
%
%   Node sets come from velm1: Gauss (with_zero = 0, with_one = 0), right
%   Radau (0, 1), left Radau (1, 0) or both ends (1, 1).
%
%   Example:
%     [d1, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%     w = velm2 (5, 5, 0.3, x, d1);
%     w' * x.^2          % 0.09: quadratics are reproduced
%
%   See also: velm1, velm3.
function varargout = velm2 (varargin)
  error ("velm2:noModule", ...
         "velm2: the compiled module velm2.mex was not found beside velm2.m; build velm first");
end
