% VELM_MESH_INTERP  Collocation on finite elements: interpolation on a mesh.
%
%   L = velm_mesh_interp (M, points, order)
%
%   Returns the sparse numel (points) x numel (M.x) matrix whose row k
%   gives, applied to values y at the nodes of the mesh M (from velm_mesh),
%   the order-th derivative (default 0: the value) at points(k) of the
%   polynomial of the element that holds it; at a break the element on the
%   left takes the point. Each row is that element's row on [0, 1] at
%   (t - a)/h, scaled by its length h; a point on a node takes that node's
%   row. On a body the centre element interpolates in x^2. M is rebuilt from
%   its table (breaks, n_interior, kind, alpha, beta, geometry) and refused
%   when its x or element fields are not those of the table.
%
%   Inputs:
%     M       a mesh from velm_mesh
%     points  a real double array of any shape, inside [M.breaks(1), M.breaks(end)]
%     order   the derivative, an integer from 0 (default 0)
%
%   Example: a plot of the solution of the velm_mesh example
%     t = linspace (0, 2, 400);
%     plot (t, velm_mesh_interp (M, t) * y);
%
%   See also: velm_mesh, velm_interp.
function varargout = velm_mesh_interp (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! M = velm_mesh ([0 0.5 1], 3, 'lobatto');
%! t = [0; 0.2; 0.5; 0.7; 1];
%! L = velm_mesh_interp (M, t, 1);
%! assert (issparse (L) && isequal (size (L), [5 numel(M.x)]));
%! assert (L * M.x.^4, 4 * t.^3, 1e-12);
%! % At the break the left element answers: its columns only.
%! assert (find (L(3, :)), 1:5);
%!error id=velm_mesh_interp:badPoints velm_mesh_interp (velm_mesh ([0 1], 2, 'lobatto'), 1.5)
%!error id=velm_mesh_interp:badType velm_mesh_interp (1, 0.5)
%!error id=velm_mesh_interp:badMesh velm_mesh_interp (struct ('x', [0 1]), 0.5)
