% VELM_BVP_EVAL  Evaluate a collocation solution of velm_bvp and its derivatives.
%
%   [y, yp] = velm_bvp_eval (sol, xi)
%   [y, yp] = velm_bvp_eval (sol, xi, idx)
%   [d, dnext] = velm_bvp_eval (sol, xi, idx, order)
%
%   Evaluates the piecewise polynomial of a solution that velm_bvp returned
%   at the points xi: y (n x numel (xi)) holds its values and yp its first
%   derivatives, as deval gives them. idx picks components (their rows, in
%   its order; [] for all). With order, the first output is the order-th
%   derivative (0 the values) and the second the next one. At a break, the
%   element on its left decides the derivatives. A solution of multipoint
%   conditions (with sol.regions) is evaluated in the region of each point;
%   at an interface between two regions the mean of their two limits comes,
%   as deval gives it (for either limit, take a point just beside it).
%
%   Inputs:
%     sol    a solution of velm_bvp (or an eigenfunction of velm_eigbvp,
%            whose y may be complex: then so are the outputs); its
%            fields breaks, degrees and y
%            define the polynomial (sol.y must hold one column per node of
%            that mesh), with regions too for multipoint conditions (then
%            one mesh of [0, 1] mapped into each region, sol.y one column
%            per node in each)
%     xi     a vector of points inside [sol.x(1), sol.x(end)]
%     idx    component numbers, 1 to n, of any numeric class (default all)
%     order  a derivative order, an integer >= 0 (default 0)
%
%   The values at the nodes are sol.y itself; between them the polynomial
%   of each element interpolates its nodes.
%
%   Example: the derivative of y'' = -y, y(0) = 0, y(pi/2) = 1, at 0.3
%     sol = velm_bvp (@(x, y) [y(2); -y(1)], @(a, b) [a(1); b(1) - 1], ...
%                     velm_bvpinit (linspace (0, pi / 2, 5), [0 1]));
%     [y, yp] = velm_bvp_eval (sol, 0.3);
%     [y(1) - sin(0.3), yp(1) - cos(0.3)]
%
%   See also: velm_bvp, velm_mesh_interp.
function varargout = velm_bvp_eval (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % The values at the nodes are sol.y; the derivative of a polynomial of
%! % the mesh's degree is exact.
%! sol = velm_bvp (@(x, y) [y(2); 6 * x], @(a, b) [a(1); b(1) - 1], velm_bvpinit ([0 0.5 1], [0 0]));
%! [y, yp] = velm_bvp_eval (sol, sol.x);
%! assert (y, sol.y, 1e-14);
%! xi = [0.1 0.35 0.8];
%! [y, yp] = velm_bvp_eval (sol, xi);
%! assert (y(1, :), xi.^3, 1e-12);
%! assert (yp(1, :), 3 * xi.^2, 1e-11);
%! assert (velm_bvp_eval (sol, xi, 1, 2), 6 * xi, 1e-9);
%! [y1, yp1] = velm_bvp_eval (sol, xi, [2 1]);
%! assert ([y1; yp1], [y([2 1], :); yp([2 1], :)]);
%!error id=velm_bvp_eval:badPoints velm_bvp_eval (velm_bvp (@(x, y) -y, @(a, b) a - 1, velm_bvpinit ([0 1], 1)), 1.5)
%!error id=velm_bvp_eval:badSolution velm_bvp_eval (struct ('breaks', [0 1], 'y', [1 2]), 0.5)
