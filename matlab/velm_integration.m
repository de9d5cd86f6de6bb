% VELM_INTEGRATION  Collocation integration matrix: integrals from a to each node.
%
%   Q = velm_integration (nodes, interval)
%
%   Returns the numel(nodes) x numel(nodes) matrix Q with
%     (Q * f)(i)  =  integral from a to nodes(i) of p(x) dx
%   where p interpolates the values f at the nodes and interval = [a b]. It
%   is exact, to rounding, for polynomials of degree below numel(nodes):
%   the collocation form of y' = f, y(a) = 0, is y = Q * f.
%
%   Inputs:
%     nodes     a real double vector of at most 100 finite, distinct values
%               inside the interval
%     interval  [a b], finite with a < b (default [0 1])
%
%   Each row integrates the Lagrange polynomials with a Gauss-Legendre rule
%   of floor(n/2) + 1 points on [a, nodes(i)].
%
%   Example: the integral of cos from 0 to each node
%     x = velm_rule ('radau-right', 8);
%     Q = velm_integration (x);
%     Q * cos (x) - sin (x)
%
%   See also: velm_rule, velm_interp, velm_quadrature.
function varargout = velm_integration (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! x = velm_rule ('lobatto', 5, 0, 0, [1 3]);
%! Q = velm_integration (x, [1 3]);
%! assert (Q * x.^6, (x.^7 - 1) / 7, 1e-13);
%! assert (Q(1, :), zeros (1, 7));
%!error id=velm_integration:badNodes velm_integration ([0 2], [0 1])
%!error id=velm_integration:badInterval velm_integration ([0 1], [1 1])
