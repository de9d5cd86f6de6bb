function [eta_flux, eta_quad, y, u, iterations] = slab_collocation (n, phi, order)
  % Diffusion with reaction of the given order in a catalyst slab,
  %   y'' = phi^2 y^order on 0 < x < 1,  y'(0) = 0,  y(1) = 1,
  % by orthogonal collocation in u = x^2, which builds the symmetry at x = 0
  % into the trial functions: y'' = 4 u y_uu + 2 y_u.
  %
  % Nodes: n interior zeros of the polynomial orthogonal with weight
  % u^(-1/2) on [0, 1] (alpha = 0, beta = -1/2), plus the end node u = 1.
  % Returns the effectiveness factor from the flux at the surface,
  % y'(1) / phi^2, and from the quadrature of y over the slab (the weights
  % integrate against u^(-1/2), which is exactly dx for u = x^2), the
  % solution at the nodes u, and the number of Newton iterations at phi.
  alpha = 0;
  beta = -0.5;
  [d1, d2, d3, u] = velm1 (n, 0, 1, alpha, beta);
  nt = n + 1;
  A = zeros (nt);
  B = zeros (nt);
  for i = 1:nt
    A(i, :) = velm3 (nt, n, 0, 1, i, 1, d1, d2, d3, u)';
    B(i, :) = velm3 (nt, n, 0, 1, i, 2, d1, d2, d3, u)';
  end
  w = velm3 (nt, n, 0, 1, 1, 3, d1, d2, d3, u);

  % Collocation equations at the interior nodes; y = 1 at the surface.
  % Newton's method, started from y = 1 at a small Thiele modulus and
  % carried up to phi in steps, so that steep profiles are reached safely.
  L = 4 * diag (u(1:n)) * B(1:n, :) + 2 * A(1:n, :);
  y = ones (nt, 1);
  steps = 1 + (order != 1) * ceil (phi / 2);
  for p = phi * (1:steps) / steps
    for iterations = 1:50
      F = L * y - p^2 * y(1:n).^order;
      J = L(:, 1:n) - p^2 * diag (order * y(1:n).^(order - 1));
      step = J \ F;
      y(1:n) -= step;
      if (norm (step, Inf) <= 1e-13 * max (1, norm (y, Inf)))
        break;
      end
    end
  end
  if (iterations == 50)
    error ("slab_collocation: Newton's method did not converge for n = %d, phi = %g", n, phi);
  end
  eta_flux = 2 * A(nt, :) * y / phi^2;   % dy/dx = 2 u dy/du at u = 1
  eta_quad = w' * y;
end
