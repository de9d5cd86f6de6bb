% VELM1  Collocation nodes on [0, 1] and derivatives of the node polynomial.
%
%   [deriv1, deriv2, deriv3, nodes] = velm1 (n_interior, with_zero, with_one, alpha, beta)
%
%   Mind the order: the nodes are the FOURTH output. x = velm1 (...) gives
%   P' at the nodes, not the nodes. For the nodes with whole matrices in one
%   call, see velm_matrices.
%
%   Returns the n_interior zeros of the polynomial orthogonal on [0, 1] with
%   weight x^beta * (1 - x)^alpha, with the end nodes that the flags ask for,
%   and the first three derivatives of the node polynomial
%   P(x) = prod_j (x - nodes(j)) at every node.
%
%   Inputs (scalars; counts and flags are truncated toward zero):
%     n_interior  number of interior nodes, 0 or more
%     with_zero   1 to place the node 0 first, else 0
%     with_one    1 to place the node 1 last, else 0
%     alpha       exponent of (1 - x) in the weight, alpha > -1
%     beta        exponent of x in the weight, beta > -1
%   n_total = n_interior + with_zero + with_one may be at most 100.
%
%   Outputs, each an n_total x 1 column:
%     deriv1  P'(x) at each node
%     deriv2  P''(x) at each node
%     deriv3  P'''(x) at each node
%     nodes   the nodes: 0 if asked for, the interior zeros in ascending
%             order, then 1 if asked for
%   Fewer outputs may be requested; they come in this order.
%
%   Node sets:
%     with_zero = 0, with_one = 0   Gauss: interior nodes only
%     with_zero = 0, with_one = 1   right Radau: interior nodes and x = 1
%     with_zero = 1, with_one = 0   left Radau: x = 0 and interior nodes
%     with_zero = 1, with_one = 1   both ends
%   The interior zeros are those of the Jacobi polynomial for x^beta (1-x)^alpha
%   whatever the flags. They are the Radau or Lobatto points of the weight
%   x^b (1-x)^a when alpha = a + with_one and beta = b + with_zero.
%
%   When the zeros found are not increasing values inside (0, 1), as happens
%   when alpha and beta both come very close to -1, or lie below it, the call
%   is refused with velm1:noConvergence.
%
%   Pass all four outputs on to velm3 and nodes and deriv1 to velm2.
%
%   Example:
%     [d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
%     x'        % 0  0.1727  0.5000  0.8273  1
%
%   See also: velm_matrices, velm2, velm3.
function varargout = velm1 (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! [d1, d2, d3, x] = velm1 (2, 0, 0, 0, 0);
%! assert (x, [0.21132486540518713; 0.7886751345948129]);
%! assert (d1, [-0.5773502691896257; 0.5773502691896257]);
%! assert (d2, [2; 2]);
%! assert (d3, [0; 0]);
%!test
%! [~, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%! assert (x, [0; 0.17267316464601143; 0.5; 0.8273268353539885; 1]);
%!test
%! % No interior nodes and no end nodes: four empty columns.
%! [d1, d2, d3, x] = velm1 (0, 0, 0, 0, 0);
%! assert (size (d1), [0 1]);
%! assert (size (x), [0 1]);
%!assert (velm1 (1, 0, 1, 0, 0), [-0.5; 0.5])
%!error id=velm1:badFlag velm1 (2, 0, 2, 0, 0)
%!error id=velm1:tooManyNodes velm1 (99, 1, 1, 0, 0)
%!error id=velm1:noConvergence velm1 (4, 1, 0, -1, -1)
%!error id=velm1:tooManyOutputs [a, b, c, d, e] = velm1 (1, 0, 0, 0, 0)
%!demo
%! % Lobatto-like nodes for the weight x (1 - x): 0, three zeros, 1.
%! [d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
%! disp (x')
