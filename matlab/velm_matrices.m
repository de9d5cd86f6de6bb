% VELM_MATRICES  Collocation nodes, derivative matrices and weights by end-node flags.
%
%   [nodes, A, B, w] = velm_matrices (n_interior, with_zero, with_one, alpha, beta)
%   [nodes, A, B, w] = velm_matrices (n_interior, with_zero, with_one, alpha, beta, interval)
%
%   The lower layer of velm_rule, by end-node flags and the exponents of the
%   interior nodes' weight: for a named rule with the weight of its integral,
%   use velm_rule.
%
%   Builds the node set of velm1 (the zeros of the Jacobi polynomial and the
%   end nodes asked for) and, from it, the whole first-derivative matrix A,
%   the second-derivative matrix B and the quadrature weights w, in one
%   call. The nodes are found to within about one unit of rounding; A and B
%   come from the barycentric formulas, with each diagonal entry summed
%   directly, so that every row sums to zero to the rounding of its
%   entries. The values agree with velm1 and velm3 to rounding, not to the
%   last bit: they are the more accurate.
%
%   Inputs, each a single real value (counts and flags are truncated toward zero):
%     n_interior  number of interior nodes, 0 or more
%     with_zero   1 to place the node 0 first, else 0
%     with_one    1 to place the node 1 last, else 0
%     alpha       exponent of (1 - x) in the weight, finite and > -1
%     beta        exponent of x in the weight, finite and > -1
%     interval    optional [a b], finite with a < b and long enough for the
%                 nodes to be distinct doubles: the nodes a + h t of the
%                 set t on [0, 1] (0 and 1 become a and b exactly), and A and
%                 B on them; w does not change
%   n_total = n_interior + with_zero + with_one may be at most 4096.
%
%   Outputs:
%     nodes  n_total x 1: 0 if asked for, the interior zeros, 1 if asked for
%     A      n_total x n_total: f'(nodes) = A * f for polynomial f of degree
%            below n_total
%     B      n_total x n_total: f''(nodes) = B * f likewise
%     w      n_total x 1 Gauss weights of the interior nodes for
%            x^beta (1 - x)^alpha, normalised to sum 1 (velm3's kind 3), with
%            weight 0 at end nodes; all zeros when n_interior is 0. These are
%            not the Radau or Lobatto weights of the set: velm_rule gives
%            those.
%   Fewer outputs may be requested; only those are computed.
%
%   Example: a two-point problem y'' = 4 y, y(1) = 0, y(3) = 1, on [1, 3]
%     [x, A, B] = velm_matrices (12, 1, 1, 1, 1, [1 3]);
%     M = B - 4 * eye (14);  M([1 end], :) = 0;  M(1, 1) = 1;  M(end, end) = 1;
%     y = M \ [zeros(13, 1); 1];       % exact: sinh (2 (x - 1)) / sinh (4)
%
%   See also: velm_rule, velm_symmetric, velm_interp, velm_quadrature, velm1, velm3.
function varargout = velm_matrices (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % On [1, 3]: the mapped nodes, and derivatives with respect to x.
%! [x, A, B, w] = velm_matrices (5, 1, 1, 1, 1, [1 3]);
%! [t, ~, ~, w0] = velm_matrices (5, 1, 1, 1, 1);
%! assert ([x(1) x(end)], [1 3]);
%! assert (x, 1 + 2 * t, 4 * eps);
%! assert (w, w0);
%! assert (A * x.^4, 4 * x.^3, 1e-11);
%!test
%! [x, A, B, w] = velm_matrices (1, 1, 1, 1, 1);
%! assert (x, [0; 0.5; 1]);
%! assert (A, [-3 4 -1; -1 0 1; 1 -4 3]);
%! assert (B, [4 -8 4; 4 -8 4; 4 -8 4]);
%! assert (w, [0; 1; 0]);
%!test
%! % Rows agree with velm3's to rounding and sum to zero.
%! [d1, d2, d3, y] = velm1 (5, 0, 1, 0.5, -0.5);
%! [x, A] = velm_matrices (5, 0, 1, 0.5, -0.5);
%! assert (x, y, 4 * eps);
%! assert (A(3, :), velm3 (6, 5, 0, 1, 3, 1, d1, d2, d3, y)', 1e-12);
%! assert (abs (sum (A, 2)) < 1e-12);
%!test
%! % With no interior node w is all zeros, never NaN.
%! [~, ~, ~, w] = velm_matrices (0, 1, 1, 0, 0);
%! assert (w, [0; 0]);
%!test
%! % No nodes at all.
%! [x, A, B, w] = velm_matrices (0, 0, 0, 0, 0);
%! assert (size (x), [0 1]);
%! assert (size (A), [0 0]);
%! assert (size (w), [0 1]);
%!error id=velm_matrices:badExponent velm_matrices (3, 1, 1, -1, 0)
%!error id=velm_matrices:notScalar velm_matrices ([3 4], 1, 1, 1, 1)
%!error id=velm_matrices:badFlag velm_matrices (3, 2, 1, 1, 1)
%!demo
%! % A differentiates x^2 exactly on three nodes.
%! [x, A] = velm_matrices (1, 1, 1, 1, 1);
%! disp ([x, A * x.^2, 2 * x])
