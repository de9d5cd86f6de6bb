% Slab, cylinder and sphere with a first-order reaction, against their exact
% effectiveness factors:
%   slab      tanh(phi) / phi
%   cylinder  2 I1(phi) / (phi I0(phi))
%   sphere    3 (phi coth(phi) - 1) / phi^2
% The effectiveness factor comes from the volume average of y with the
% weights of velm_symmetric (see pellet_collocation), and also from the
% surface flux, which agrees with it on the default nodes.
exact = {@(p) tanh (p) ./ p, ...
         @(p) 2 * besseli (1, p) ./ (p .* besseli (0, p)), ...
         @(p) 3 * (p .* coth (p) - 1) ./ p.^2};
shapes = {'slab', 'cylinder', 'sphere'};
fprintf ('First-order reaction: error of the effectiveness factor,\n');
fprintf ('the larger of the volume average''s and the surface flux''s\n\n');
fprintf ('%-9s %5s %12s %10s %10s %10s\n', 'pellet', 'phi', 'exact', 'n = 2', 'n = 4', 'n = 8');
worst = 0;
for a = 1:3
  for phi = [1 5 20]
    e = exact{a} (phi);
    err = zeros (1, 3);
    ns = [2 4 8];
    for k = 1:3
      [eta_flux, eta] = pellet_collocation (ns(k), phi, 1, a);
      err(k) = max (abs (eta - e), abs (eta_flux - e));
    end
    fprintf ('%-9s %5d %12.9f %10.2e %10.2e %10.2e\n', shapes{a}, phi, e, err);
    if (phi < 20)
      worst = max (worst, err(3) / e);
    end
  end
end
% Eight interior nodes give the effectiveness factor, both ways, to better
% than 1e-8 of its value up to phi = 5.
if (worst > 1e-8)
  error ('pellets:inaccurate', 'relative error %g with 8 nodes', worst);
end
