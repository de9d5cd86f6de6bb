function [eta_flux, eta_quad, y, x, iterations] = pellet_collocation (n, phi, order, a, alpha)
  % PELLET_COLLOCATION  Reaction and diffusion in a symmetric catalyst pellet.
  %
  %   [eta_flux, eta_quad, y, x, iterations] = pellet_collocation (n, phi, order, a, alpha)
  %
  % Solves  y'' + ((a - 1) / x) y' = phi^2 y^order  on 0 < x < 1, with
  % y'(0) = 0 and y(1) = 1, for the slab (a = 1), the cylinder (a = 2) and
  % the sphere (a = 3), by orthogonal collocation with velm_symmetric on n
  % interior nodes: its Laplacian L is built on the even polynomials in x,
  % so the symmetry at the centre holds by construction. alpha (default 0)
  % chooses the nodes; see help velm_symmetric.
  %
  % Returns the effectiveness factor from the flux at the surface,
  % a y'(1) / phi^2, and from the volume average of the rate,
  % a int_0^1 y^order x^(a-1) dx, the solution y at the nodes x, and the
  % number of Newton iterations at phi.
  if (nargin < 5)
    alpha = 0;
  end
  geometries = {'slab', 'cylinder', 'sphere'};
  [x, L, g, W] = velm_symmetric (n, geometries{a}, alpha);
  nt = n + 1;

  % Collocation equations at the interior nodes; y = 1 at the surface.
  % Newton's method, started from y = 1 at a small Thiele modulus and
  % carried up to phi in steps, so that steep profiles are reached safely.
  L = L(1:n, :);
  y = ones (nt, 1);
  steps = 1 + (order ~= 1) * ceil (phi / 2);
  iterations = 0;
  for p = phi * (1:steps) / steps
    for iterations = 1:50
      F = L * y - p^2 * y(1:n).^order;
      J = L(:, 1:n) - p^2 * diag (order * y(1:n).^(order - 1));
      step = J \ F;
      y(1:n) = y(1:n) - step;
      if (norm (step, Inf) <= 1e-13 * max (1, norm (y, Inf)))
        break;
      end
    end
  end
  if (iterations == 50)
    error ('pellet_collocation:noConvergence', ...
           'Newton''s method did not converge for n = %d, phi = %g', n, phi);
  end
  eta_flux = a * (g * y) / phi^2;
  eta_quad = W' * y.^order;
end
