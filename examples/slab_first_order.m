% Catalyst slab with a first-order reaction: y'' = phi^2 y, y'(0) = 0,
% y(1) = 1. The effectiveness factor is exactly tanh(phi) / phi; the
% collocation error falls geometrically with the number of interior nodes.
fprintf ('Catalyst slab, first-order reaction: effectiveness factor error\n');
fprintf ('against tanh(phi)/phi, from the surface flux and from quadrature.\n\n');
phis = [1 5 20];
fprintf ('%3s', 'n');
for phi = phis
  fprintf ('   %-12s %-12s', sprintf ('flux phi=%d', phi), 'quadrature');
end
fprintf ('\n');
errors = zeros (12, numel (phis));
for n = 1:12
  fprintf ('%3d', n);
  for k = 1:numel (phis)
    phi = phis(k);
    [eta_flux, eta_quad] = pellet_collocation (n, phi, 1, 1);
    exact = tanh (phi) / phi;
    errors(n, k) = abs (eta_quad - exact);
    fprintf ('   %-12.2e %-12.2e', abs (eta_flux - exact), abs (eta_quad - exact));
  end
  fprintf ('\n');
end

% Geometric convergence: at phi = 20 every added node from the third on
% gains at least a factor 3, and 12 nodes reach 1e-12 at every phi.
if (~ (all (errors(4:12, 3) < errors(3:11, 3) / 3) && all (errors(12, :) < 1e-12)))
  error ('slab_first_order:slow', 'the collocation error does not fall as it should');
end
