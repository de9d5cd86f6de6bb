% VELM3  Row of a collocation derivative matrix, or quadrature weights.
%
%   weights = velm3 (dim, n_interior, with_zero, with_one, node_index,
%                    weight_kind, deriv1, deriv2, deriv3, nodes)
%
%   From a node set of velm1, returns one of:
%     weight_kind = 1  row node_index of the first-derivative matrix A:
%                      f'(nodes(node_index)) = weights' * f
%     weight_kind = 2  row node_index of the second-derivative matrix B
%     weight_kind = 3  quadrature weights, normalised to sum 1; end nodes
%                      get weight 0 (node_index is not used)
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
%   Node sets: Gauss (with_zero = 0, with_one = 0), right Radau (0, 1),
%   left Radau (1, 0) and both ends (1, 1).
%
%   Example:
%     [d1, d2, d3, x] = velm1 (1, 1, 1, 1, 1);
%     velm3 (3, 1, 1, 1, 1, 1, d1, d2, d3, x)'   % -3  4  -1
%     velm3 (3, 1, 1, 1, 1, 3, d1, d2, d3, x)'   %  0  1   0
%
%   See also: velm1, velm2.
function varargout = velm3 (varargin)
  error ("velm3:noModule", ...
         "velm3: the compiled module velm3.mex was not found beside velm3.m; build velm first");
end
