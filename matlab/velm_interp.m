% VELM_INTERP  Collocation: interpolation or derivative matrix from nodes to points.
%
%   L = velm_interp (nodes, points)
%   L = velm_interp (nodes, points, order)
%
%   Returns the numel (points) x numel (nodes) matrix whose row k holds the
%   values at points(k) of the Lagrange basis polynomials of the nodes, or
%   of their order-th derivatives: L * f is the interpolant of the values f
%   at the nodes, or its derivative, at every point at once. With the nodes
%   as the points and order >= 1 it is the differentiation matrix of that
%   order.
%
%   Order 0 (the default) uses the barycentric formulas with weights that
%   cannot overflow, so nodes at any scale give the same rows, which agree
%   with velm2's to rounding. A point on a node gives its exact 0/1 row; a
%   NaN or infinite point a row of NaN, since the interpolant is undefined
%   there. Derivative rows come from the elementary symmetric functions of
%   1/(t - nodes) in double-double, each entry within a few units of
%   rounding of the row's largest, and finite wherever the exact row is;
%   an order of numel (nodes) or more gives zeros.
%
%   Inputs:
%     nodes   a real double vector of at most 100 finite, distinct values,
%             such as the nodes of velm1 or velm_matrices
%     points  a real double array of any size and shape, empty included;
%             points are taken in column order
%     order   the derivative, an integer from 0 (default 0)
%
%   Example: sin (3 x) and its slope between the nodes
%     x = velm_rule ('lobatto', 10);
%     t = linspace (0, 1, 200);
%     plot (t, velm_interp (x, t) * sin (3 * x), t, velm_interp (x, t, 1) * sin (3 * x));
%
%   See also: velm_rule, velm_integration, velm_barycentric, velm_matrices, velm2.
function varargout = velm_interp (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!assert (velm_interp ([0 1], [0.25 0.5]), [0.75 0.25; 0.5 0.5])
%!test
%! % Rows agree with velm2's to rounding; a point on a node gives its 0/1 mark.
%! [d1, ~, ~, x] = velm1 (3, 1, 1, 1, 1);
%! L = velm_interp (x, [0.3; x(2)]);
%! assert (L(1, :), velm2 (5, 5, 0.3, x, d1)', 4 * eps);
%! assert (L(2, :), [0 1 0 0 0]);
%!test
%! % Any scale: nodes a millimetre long, or ten kilometres.
%! x = velm_matrices (60, 1, 1, 0, 0);
%! L = velm_interp (x, 0.3);
%! assert (velm_interp (1e-3 * x, 0.3e-3), L, 1e-13);
%! assert (velm_interp (1e4 * x, 0.3e4), L, 1e-13);
%!test
%! % Any shape of points, empty included; NaN gives a row of NaN.
%! assert (size (velm_interp ([0 0.5 1], zeros (2, 0))), [0 3]);
%! assert (size (velm_interp ([], [1 2 3])), [3 0]);
%! assert (all (isnan (velm_interp ([0 1], NaN))));
%!test
%! % Derivatives of every order of x^5 on 7 nodes, at nodes and between them.
%! x = velm_rule ('gauss', 7);
%! t = [0.3; x(2); 1.2];
%! for k = 0:7
%!   exact = prod (5 - (0:k-1)) * t.^max (5 - k, 0) * (k <= 5);
%!   assert (velm_interp (x, t, k) * x.^5, exact, 1e-10 * max (1, max (abs (exact))));
%! end
%! [~, ~, A] = velm_rule ('gauss', 7);
%! assert (velm_interp (x, x, 1), A, 0);
%!error id=velm_interp:badOrder velm_interp ([0 1], 0.5, -1)
%!error id=velm_interp:badOrder velm_interp ([0 1], 0.5, 0.5)
%!error id=velm_interp:badNodes velm_interp ([0 0.5 0], 0.3)
%!error id=velm_interp:badNodes velm_interp ([0 Inf], 0.3)
%!error id=velm_interp:badType velm_interp (single ([0 1]), 0.3)
%!demo
%! % Interpolating sin on seven nodes: error at a few points.
%! x = velm_matrices (5, 1, 1, 1, 1);
%! t = [0.1; 0.45; 0.9];
%! err = velm_interp (x, t) * sin (x) - sin (t);
%! disp ([t, err])
