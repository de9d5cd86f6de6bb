% VELM_RULE  Collocation rule by name: nodes, weights and derivative matrices on [a, b].
%
%   [x, W, A, B] = velm_rule (kind, n_interior, alpha, beta, interval)
%
%   The Gauss, Radau or Lobatto rule of the weight
%     ((b - x)/h)^alpha ((x - a)/h)^beta   on [a, b], h = b - a,
%   with n_interior free nodes and the end nodes that kind names:
%     'gauss'        none
%     'radau-left'   a
%     'radau-right'  b
%     'lobatto'      a and b
%   W' * f(x) integrates f against the weight over [a, b], exactly for
%   polynomials of degree 2 n_interior - 1 + (the number of end nodes).
%   A * f(x) and B * f(x) are the first and second derivatives at the nodes
%   of the polynomial through the values f(x). The weight's exponents are
%   the ones of the integral itself: no shift for the end nodes.
%
%   Inputs:
%     kind        'gauss', 'radau-left', 'radau-right' or 'lobatto' (any case)
%     n_interior  number of free nodes, an integer from 0 to 4096 minus the
%                 end nodes
%     alpha       exponent of (b - x)/h, finite and > -1 (default 0)
%     beta        exponent of (x - a)/h, finite and > -1 (default 0)
%     interval    [a b], finite with a < b and long enough for the nodes to
%                 be distinct doubles (default [0 1])
%
%   Outputs (fewer may be asked for; with x and W alone, A and B are not
%   formed, which saves most of the time and memory of a large rule):
%     x  the nodes, ascending, as a column (a and b exactly, when nodes)
%     W  the weights, a column
%     A  first-derivative matrix, numel(x) x numel(x)
%     B  second-derivative matrix
%
%   Nodes and weights come from the accurate engine, each within a few units
%   of rounding; on [0 1] the nodes and matrices are those of
%   velm_matrices (n_interior, with_zero, with_one, alpha + with_one,
%   beta + with_zero).
%
%   Example: the integral of exp over [1, 3], to rounding with 6 nodes
%     [x, W] = velm_rule ('lobatto', 4, 0, 0, [1 3]);
%     W' * exp (x) - (exp (3) - exp (1))
%
%   See also: velm_symmetric, velm_matrices, velm_quadrature, velm_interp.
function varargout = velm_rule (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % Every kind integrates to its full degree on a far interval; the nodes
%! % themselves carry rounding of 102 eps, which f magnifies d times.
%! kinds = {'gauss', 'radau-left', 'radau-right', 'lobatto'};
%! for k = 1:4
%!   [x, W] = velm_rule (kinds{k}, 5, 0, 0, [100 102]);
%!   d = 2 * 5 - 1 + (k > 1) + (k == 4);
%!   f = ((x - 100) / 2) .^ d;
%!   assert (W' * f, 2 / (d + 1), d * 51 * eps);
%! end
%!test
%! % The nodes of the Lobatto kind include both ends exactly; A and B differentiate.
%! [x, W, A, B] = velm_rule ('lobatto', 6, 1, 2, [-1 2]);
%! assert ([x(1) x(end)], [-1 2]);
%! assert (A * x.^3, 3 * x.^2, 1e-12);
%! assert (B * x.^3, 6 * x, 1e-11);
%!assert (velm_rule ('Gauss', 1), 0.5, eps)
%!error id=velm_rule:badKind velm_rule ('simpson', 3)
%!error id=velm_rule:badInterval velm_rule ('gauss', 3, 0, 0, [1 0])
%!error id=velm_rule:badInterval velm_rule ('gauss', 3, 0, 0, [0 Inf])
%!error id=velm_rule:badExponent velm_rule ('gauss', 3, -1, 0)
%!error id=velm_rule:badType velm_rule (1, 3)
