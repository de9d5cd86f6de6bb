% VELM_MESH  Collocation on finite elements: a mesh with sparse global operators.
%
%   M = velm_mesh (breaks, n_interior, kind, alpha, beta)
%   M = velm_mesh (breaks, n_interior, 'lobatto', alpha, beta, geometry)
%
%   Builds a mesh of elements between the breaks, each holding a Lobatto or
%   right Radau rule, and returns a struct with
%     x        the global nodes, a column; every break appears once
%     element  the element of each node, from 1 (at a break, the element on
%              its left)
%     D1, D2   sparse first- and second-derivative matrices
%     W        the weights of the integral over the mesh: W' * f(x)
%     J        for 'lobatto', the sparse continuity rows; for 'radau' 0 rows
%     breaks   the breaks, a column
%     kind     'lobatto' or 'radau'
%     n_interior, alpha, beta, geometry
%              the table the mesh was made from (n_interior one per element),
%              which velm_mesh_interp reads back
%     L, g     on a body: its Laplacian (sparse) and the slope row at the
%              surface; [] otherwise
%
%   'lobatto' is for boundary-value problems: neighbouring elements share
%   their end nodes. A row of D1 or D2 at a node inside an element, or at
%   either end of the mesh, is that element's row; at a break between two
%   elements it is the mean of their two rows. J has one row per inner break:
%   the left element's first-derivative row minus the right element's there,
%   so J * y = 0 makes y' continuous. Replace the rows at the breaks by J's
%   rows and the rows at the ends by the boundary conditions.
%
%   'radau' is for initial-value problems in time: the right Radau points
%   of each element and, first, its left end, shared with the element
%   before; the function is continuous, its derivative need not be. Each
%   node after the first has the row of the element it is a collocation
%   point of (the first node: the first element's row there), so
%   D1(2:end, :) * y = f(y(2:end)) are the collocation equations. With n
%   collocation points per element (n_interior + 1) the values at the
%   element ends converge as h^(2n - 1).
%
%   With a geometry, 'slab', 'cylinder' or 'sphere', the mesh is a
%   symmetric body on [0, R] (breaks from 0 to R): its first element is the
%   centre on even polynomials in x, as velm_symmetric builds it (its
%   n_interior nodes and its right end; the centre x = 0 is no node). L is
%   the body's Laplacian x^(1-a) (x^(a-1) y')' (a = 1, 2, 3): each element's
%   own rows inside it and, at a break, the balance of the flux across it
%   (the two elements' rows weighted by their volume weights, plus the jump
%   of the slope), so that L * y = r(y) holds at every node but the last,
%   the surface, where the user's condition goes. W then gives the volume
%   average (its weights sum to 1) and g * y the slope at R. One element on
%   [0, 1] gives velm_symmetric's nodes, L, g and W bit for bit.
%
%   Inputs:
%     breaks      the element ends, finite and increasing, two or more, each
%                 element long enough for its nodes to be distinct doubles
%     n_interior  free nodes per element: one count for all, or one each,
%                 integers of any numeric class (each element holds at most
%                 1000 nodes with its ends)
%     kind        'lobatto' or 'radau' (any case)
%     alpha, beta the exponents of each element's rule,
%                 ((b - x)/h)^alpha ((x - a)/h)^beta, finite and > -1
%                 (default 0, also for []): they place the nodes; W
%                 integrates f dx; the centre element of a body takes alpha
%     geometry    'none' (the default), 'slab', 'cylinder' or 'sphere'
%
%   Each element's operators are its rule's on [0, 1] scaled by its length.
%
%   Example: y'' = y on [0, 2] with y(0) = 1, y(2) = cosh (2), four elements
%     M = velm_mesh ([0 0.5 1 1.5 2], 6, 'lobatto');
%     n = numel (M.x);  inner = find (ismember (M.x, [0.5 1 1.5]));
%     S = M.D2 - speye (n);  S(inner, :) = M.J;
%     S([1 n], :) = sparse ([1 2], [1 n], 1, 2, n);
%     y = S \ [1; zeros(n - 2, 1); cosh(2)];
%     max (abs (y - cosh (M.x)))
%
%   Example: a catalyst sphere at Thiele modulus 500, first-order kinetics
%     M = velm_mesh ([0 0.9 0.96 0.98 0.99 0.995 0.998 0.9995 1], 8, ...
%                    'lobatto', 0, 0, 'sphere');
%     n = numel (M.x);  A = M.L - 500^2 * speye (n);
%     A(n, :) = 0;  A(n, n) = 1;            % c = 1 at the surface
%     c = A \ [zeros(n - 1, 1); 1];
%     eta = M.W' * c                        % 3 (phi coth phi - 1) / phi^2
%
%   See also: velm_mesh_interp, velm_rule, velm_symmetric.
function varargout = velm_mesh (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % D1 and D2 are exact on piecewise polynomials of the element degree that
%! % are C1; J vanishes on them; W integrates each element's degree.
%! M = velm_mesh ([0 0.3 0.5 1], 4, 'lobatto');
%! x = M.x;
%! assert (issparse (M.D1) && issparse (M.D2) && issparse (M.J));
%! assert (size (M.J), [2 numel(x)]);
%! assert (M.D1 * x.^5, 5 * x.^4, 1e-11);
%! assert (M.D2 * x.^5, 20 * x.^3, 1e-9);
%! assert (M.J * x.^5, [0; 0], 1e-10);
%! assert (M.W' * x.^9, 1 / 10, 4 * eps);
%! assert (M.element', [1 1 1 1 1 1 2 2 2 2 2 3 3 3 3 3]);
%!test
%! % Radau: counts per element, the nodes after the first at Radau points.
%! M = velm_mesh ([0 1 3], [2 3], 'radau');
%! assert (numel (M.x), 1 + 3 + 4);
%! assert (size (M.J), [0 8]);
%! assert (M.D1(2:end, :) * M.x.^3, 3 * M.x(2:end).^2, 1e-12);
%!error id=velm_mesh:badBreaks velm_mesh ([0 1 1], 3, 'lobatto')
%!error id=velm_mesh:badBreaks velm_mesh (1, 3, 'lobatto')
%!error id=velm_mesh:badBreaks velm_mesh ([0 NaN 1], 3, 'lobatto')
%!error id=velm_mesh:badCount velm_mesh ([0 1 2], [3 3 3], 'lobatto')
%!error id=velm_mesh:badKind velm_mesh ([0 1], 3, 'gauss')
%!test
%! % A sphere at phi = 500: the effectiveness factor to 1e-12.
%! M = velm_mesh ([0 0.9 0.96 0.98 0.99 0.995 0.998 0.9995 1], 8, 'lobatto', 0, 0, 'sphere');
%! n = numel (M.x);  A = M.L - 500^2 * speye (n);  A(n, :) = 0;  A(n, n) = 1;
%! c = A \ [zeros(n - 1, 1); 1];
%! assert (M.W' * c, 3 / 500^2 * (500 * coth (500) - 1), 1e-12 * 0.006);
%!error id=velm_mesh:badGeometry velm_mesh ([0 1], 3, 'radau', 0, 0, 'sphere')
