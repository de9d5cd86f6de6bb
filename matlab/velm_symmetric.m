% VELM_SYMMETRIC  Collocation on a symmetric slab, cylinder or sphere.
%
%   [x, L, g, W] = velm_symmetric (n_interior, geometry, alpha)
%
%   Operators on the even polynomials in the radial coordinate x in [0, 1],
%   the centre at 0 and the surface at x = 1, for the geometry's dimension
%   a = 1 ('slab'), 2 ('cylinder') or 3 ('sphere'):
%     x  the n_interior interior nodes and the surface 1, a column
%     L  the Laplacian (1/x^(a-1)) d/dx (x^(a-1) d/dx): L * y(x) is its
%        value at the nodes for the even polynomial through y(x)
%     g  the surface-gradient row: g * y(x) is dy/dx at x = 1
%     W  the weights of the volume average: W' * f(x) is
%        a * integral from 0 to 1 of f(x) x^(a-1) dx; they sum to 1
%   The symmetry condition dy/dx = 0 at the centre holds by construction.
%
%   In u = x^2 the interior nodes are the zeros of the Jacobi polynomial of
%   degree n_interior for the weight u^((a-2)/2) (1 - u)^alpha:
%     alpha = 0 (the default) gives the surface flux g * y and the volume
%               average to full collocation accuracy: at a Thiele modulus
%               of 20 with 12 nodes both are within 3e-12 on a slab;
%     alpha = 1 gives the volume average a little more accurately (3e-13)
%               but the flux only to 1e-6;
%     others move the nodes away from the surface, and W then alternates
%               in sign and grows fast (1.8e12 at 20 nodes and alpha = 50
%               on a slab), so that its sum keeps only about 1e-4.
%
%   Inputs:
%     n_interior  number of interior nodes, 0 to 4095
%     geometry    'slab', 'cylinder' or 'sphere' (any case)
%     alpha       as above, finite and > -1 (default 0)
%
%   Example: first-order reaction in a sphere, Thiele modulus 5
%     [x, L, g, W] = velm_symmetric (8, 'sphere');
%     n = numel (x) - 1;  phi = 5;
%     y = [(L(1:n, 1:n) - phi^2 * eye (n)) \ -L(1:n, end); 1];
%     eta = W' * y      % exact: 3 (phi coth (phi) - 1) / phi^2
%
%   See also: velm_rule, velm_interp, velm_matrices.
function varargout = velm_symmetric (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % L is exact on even polynomials, g gives their slope at the surface.
%! names = {'slab', 'cylinder', 'sphere'};
%! for a = 1:3
%!   [x, L, g, W] = velm_symmetric (6, names{a});
%!   assert (L * x.^8, 8 * (8 + a - 2) * x.^6, 1e-11);
%!   assert (g * x.^8, 8, 1e-12);
%!   assert (W' * x.^4, a / (4 + a), 4 * eps);
%! end
%!test
%! % The sphere's effectiveness factor at phi = 5.
%! [x, L, g, W] = velm_symmetric (10, 'sphere');
%! n = numel (x) - 1;
%! y = [(L(1:n, 1:n) - 25 * eye (n)) \ -L(1:n, end); 1];
%! assert (W' * y, 3 * (5 * coth (5) - 1) / 25, 1e-13);
%! assert (3 * g * y / 25, 3 * (5 * coth (5) - 1) / 25, 1e-13);
%!test
%! % The default nodes are alpha = 0's: the Gauss points of u^beta in u = x^2.
%! [x, L, g, W] = velm_symmetric (5, 'cylinder');
%! [x0, L0, g0, W0] = velm_symmetric (5, 'cylinder', 0);
%! assert (isequal (x, x0) && isequal (L, L0) && isequal (g, g0) && isequal (W, W0));
%! assert (x(1:5).^2, velm_rule ('gauss', 5), 4 * eps);
%! assert (W(end), 0);
%!error id=velm_symmetric:badGeometry velm_symmetric (4, 'cube')
%!error id=velm_symmetric:badType velm_symmetric (4, 3)
%!error id=velm_symmetric:badCount velm_symmetric (-1, 'slab')
