% VELM_QUADRATURE  Collocation quadrature weights on any nodes and interval.
%
%   W = velm_quadrature (nodes, alpha, beta)
%   W = velm_quadrature (nodes, alpha, beta, interval)
%
%   Returns the weights W with
%     W' * f(nodes)  =  integral over [0, 1] of p(x) x^beta (1 - x)^alpha dx
%   where p interpolates f at the nodes: W(j) integrates the j-th Lagrange
%   basis polynomial against the weight. They are not normalised: they sum
%   to B(beta + 1, alpha + 1), the Beta function. End nodes may be included, so these are
%   the Radau and Lobatto weights for the weight; velm3's kind 3 gives only
%   interior-node Gauss weights normalised to sum 1.
%
%   Exact, to rounding, for polynomials of degree below numel (nodes). On
%   the matching node set
%     velm_matrices (n, with_zero, with_one, alpha + with_one, beta + with_zero)
%   they are exact to degree 2 n + with_zero + with_one - 1: the Gauss,
%   right Radau, left Radau and Lobatto rules of the weight.
%
%   Inputs:
%     nodes  a real double vector of at most 100 finite, distinct values
%            inside [0, 1]
%     alpha  exponent of (1 - x) in the weight, a single value, finite and > -1
%     beta   exponent of x in the weight, a single value, finite and > -1
%     interval  optional [a b], finite with a < b: the weight becomes
%            ((b - x)/h)^alpha ((x - a)/h)^beta on [a, b], h = b - a, and
%            the nodes must lie in it
%
%   Output:
%     W      the weights, in the shape of nodes
%
%   On the matching node set from velm_matrices the weights are the rule's
%   own, each within a few units of rounding, tiny end weights included. On
%   any other nodes they integrate each Lagrange polynomial with a Gauss
%   rule of floor(n/2) + 1 points for the same weight, the rounding of that
%   rule's points taken out to first order: within a few units of rounding
%   of the largest weight, on equally spaced nodes too.
%
%   Example: the integral of exp over [1, 3] on equally spaced nodes
%     x = linspace (1, 3, 9);
%     W = velm_quadrature (x, 0, 0, [1 3]);
%     W * exp (x') - (exp (3) - exp (1))
%
%   See also: velm_rule, velm_matrices, velm_interp, velm3.
function varargout = velm_quadrature (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % On another interval: Simpson's rule on 1, 2, 3, and nodes outside refused.
%! assert (velm_quadrature ([1 2 3], 0, 0, [1 3]), [1 4 1] / 3, 4 * eps);
%! % Any nodes of [2, 5], and a weight: moments of ((5 - x)/3)^0.5 ((x - 2)/3)^1.5.
%! x = [2 2.3 3.1 3.7 4.4 5];
%! W = velm_quadrature (x, 0.5, 1.5, [2 5]);
%! t = (x - 2) / 3;
%! for d = 0:5
%!   assert (W * t'.^d, 3 * beta (2.5 + d, 1.5), 1e-14);
%! end
%!error id=velm_quadrature:badNodes velm_quadrature ([0 2], 0, 0, [1 3])
%!test
%! % Simpson's rule on 0, 1/2, 1.
%! W = velm_quadrature ([0 0.5 1], 0, 0);
%! assert (size (W), [1 3]);
%! assert (W, [1 4 1] / 6, 4 * eps);
%!test
%! % The Lobatto rule of x (1 - x) with 2 interior nodes integrates x^5 exactly.
%! x = velm_matrices (2, 1, 1, 2, 2);
%! W = velm_quadrature (x, 1, 1);
%! assert (W' * x.^5, beta (7, 2), 8 * eps);
%!assert (size (velm_quadrature (zeros (0, 1), 0, 0)), [0 1])
%!error id=velm_quadrature:badExponent velm_quadrature ([0 1], -1, 0)
%!error id=velm_quadrature:badExponent velm_quadrature ([0 1], 0, NaN)
%!error id=velm_quadrature:badNodes velm_quadrature ([0 0], 0, 0)
%!demo
%! % Lobatto weights on five nodes for the weight 1.
%! x = velm_matrices (3, 1, 1, 1, 1);
%! disp (velm_quadrature (x, 0, 0)')
