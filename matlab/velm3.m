% VELM3  Collocation: one derivative-matrix row, or quadrature weights.
%
%   weights = velm3 (dim, n_interior, with_zero, with_one, node_index,
%                    weight_kind, deriv1, deriv2, deriv3, nodes)
%
%   From a node set of velm1, returns one of:
%     weight_kind = 1  row node_index of the first-derivative matrix A:
%                      f'(nodes(node_index)) = weights' * f
%     weight_kind = 2  row node_index of the second-derivative matrix B
%     weight_kind = 3  quadrature weights (node_index is not used), see below
%   For the whole matrices in one call, see velm_matrices.
%
%   The kind-3 weights integrate against the weight x^beta (1 - x)^alpha of
%   velm1, over the interior nodes only, normalised to sum 1: end nodes get
%   weight 0. So w' * f approximates
%     integral of f(x) x^beta (1-x)^alpha dx / integral of x^beta (1-x)^alpha dx,
%   exactly for polynomials f of degree below 2 n_interior. They are not the
%   Radau or Lobatto weights of a set with end nodes; velm_quadrature gives
%   those, unnormalised.
%
%   Inputs (counts, flags, node_index and weight_kind are truncated toward zero):
%     dim          any number (kept for compatibility, not used)
%     n_interior   number of interior nodes, as given to velm1
%     with_zero    0 or 1, as given to velm1
%     with_one     0 or 1, as given to velm1
%     node_index   for kinds 1 and 2, the node 1 .. n_total whose row is wanted
%     weight_kind  1, 2 or 3
%     deriv1, deriv2, deriv3, nodes
%                  the four outputs of velm1, at least n_total values each
%   n_total = n_interior + with_zero + with_one may be at most 100.
%
%   Output:
%     weights  n_total x 1 column
%
%   Example:
%     [d1, d2, d3, x] = velm1 (1, 1, 1, 1, 1);
%     velm3 (3, 1, 1, 1, 1, 1, d1, d2, d3, x)'   % -3  4  -1
%     velm3 (3, 1, 1, 1, 1, 3, d1, d2, d3, x)'   %  0  1   0
%
%   See also: velm_matrices, velm_quadrature, velm1, velm2.
function varargout = velm3 (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! [d1, d2, d3, x] = velm1 (1, 1, 1, 1, 1);
%! assert (velm3 (3, 1, 1, 1, 1, 1, d1, d2, d3, x), [-3; 4; -1]);
%! assert (velm3 (3, 1, 1, 1, 2, 2, d1, d2, d3, x), [4; -8; 4]);
%! assert (velm3 (3, 1, 1, 1, 1, 3, d1, d2, d3, x), [0; 1; 0]);
%!test
%! % Kind 3 ignores node_index, whatever its value.
%! [d1, d2, d3, x] = velm1 (1, 1, 1, 1, 1);
%! assert (velm3 (3, 1, 1, 1, NaN, 3, d1, d2, d3, x), [0; 1; 0]);
%!assert (size (velm3 (0, 0, 0, 0, 1, 1, [], [], [], [])), [0 1])
%!error id=velm3:badNodeIndex velm3 (3, 1, 1, 1, 4, 1, [1 1 1], [1 1 1], [1 1 1], [0 0.5 1])
%!error id=velm3:badWeightKind velm3 (3, 1, 1, 1, 1, 4, [1 1 1], [1 1 1], [1 1 1], [0 0.5 1])
%!demo
%! % Row 1 of the first-derivative matrix on the nodes 0, 0.5, 1.
%! [d1, d2, d3, x] = velm1 (1, 1, 1, 1, 1);
%! disp (velm3 (3, 1, 1, 1, 1, 1, d1, d2, d3, x)')
