function [eta_flux, eta_quad, y, u, iterations] = pellet_collocation (n, phi, order, a)
  % PELLET_COLLOCATION  Reaction and diffusion in a symmetric catalyst pellet.
  %
  %   [eta_flux, eta_quad, y, u, iterations] = pellet_collocation (n, phi, order, a)
  %
  % Solves  y'' + ((a - 1) / x) y' = phi^2 y^order  on 0 < x < 1, with
  % y'(0) = 0 and y(1) = 1, for the slab (a = 1), the cylinder (a = 2) and
  % the sphere (a = 3), by orthogonal collocation in u = x^2. That builds the
  % symmetry at x = 0 into the trial functions, and the operator becomes
  %   4 u y_uu + 2 a y_u.
  % Nodes: n interior zeros for the weight u^beta (1 - u), beta = (a - 2) / 2,
  % and the end node u = 1, the right Radau set of the weight u^beta.
  %
  % Returns the effectiveness factor from the flux at the surface,
  % a y'(1) / phi^2, and from the quadrature of the rate over the pellet,
  % (a / 2) int_0^1 y^order u^beta du, the solution y at the nodes u, and
  % the number of Newton iterations at phi.
  beta = (a - 2) / 2;
  [u, A, B] = velm_matrices (n, 0, 1, 1, beta);
  W = velm_quadrature (u, 0, beta);
  nt = n + 1;

  % Collocation equations at the interior nodes; y = 1 at the surface.
  % Newton's method, started from y = 1 at a small Thiele modulus and
  % carried up to phi in steps, so that steep profiles are reached safely.
  L = 4 * diag (u(1:n)) * B(1:n, :) + 2 * a * A(1:n, :);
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
  eta_flux = a * 2 * A(nt, :) * y / phi^2;   % dy/dx = 2 x dy/du = 2 dy/du at u = 1
  eta_quad = (a / 2) * W' * y.^order;
end
