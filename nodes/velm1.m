% VELM1  Collocation nodes on [0, 1] and derivatives of the node polynomial.
%
%   [deriv1, deriv2, deriv3, nodes] = velm1 (n_interior, with_zero, with_one, alpha, beta)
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
%     with_zero = 1, with_one = 1   both ends (Lobatto when alpha = beta = 1)
%
%   Pass all four outputs on to velm3 and nodes and deriv1 to velm2.
%
%   Example:
%     [d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
%     x'        % 0  0.1727  0.5000  0.8273  1
%
%   See also: velm2, velm3.
function varargout = velm1 (varargin)
  error ("velm1:noModule", ...
         "velm1: the compiled module velm1.mex was not found beside velm1.m; build velm first");
end
