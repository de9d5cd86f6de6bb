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

% The choice of nodes (velm_symmetric's alpha) at phi = 20: alpha = 0
% gives the flux and the volume average alike; alpha = 1 the volume average
% a little better and the flux much worse.
fprintf ('\nNode choice at phi = 20:\n%3s   %-12s %-12s   %-12s %-12s\n', 'n', ...
         'flux a=0', 'average a=0', 'flux a=1', 'average a=1');
exact = tanh (20) / 20;
choice = zeros (12, 4);
for n = 1:12
  [f0, q0] = pellet_collocation (n, 20, 1, 1, 0);
  [f1, q1] = pellet_collocation (n, 20, 1, 1, 1);
  choice(n, :) = abs ([f0 q0 f1 q1] - exact);
  fprintf ('%3d   %-12.2e %-12.2e   %-12.2e %-12.2e\n', n, choice(n, :));
end
if (~ (choice(12, 1) < 1e-11 && choice(12, 4) < choice(12, 3) / 100))
  error ('slab_first_order:choice', 'the node choices do not behave as documented');
end

% Geometric convergence: at phi = 20 every added node from the third on
% gains at least a factor 3, and 12 nodes reach 1e-12 at every phi.
if (~ (all (errors(4:12, 3) < errors(3:11, 3) / 3) && all (errors(12, :) < 1e-12)))
  error ('slab_first_order:slow', 'the collocation error does not fall as it should');
end
