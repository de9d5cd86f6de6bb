% The gradient inside a spherical catalyst pellet (first-order reaction,
% Thiele modulus 5) from the collocation solution of velm_symmetric, at any
% point with velm_interp(..., 1), plotted to a PNG, against the exact
%   y = sinh(phi x) / (x sinh(phi)),  y'(1) = phi coth(phi) - 1.
% The collocation solution is a polynomial in u = x^2, so its slope is
% dy/dx = 2 x dy/du: the derivative of the interpolant in u.
phi = 5;
[x, L, g, W] = velm_symmetric (10, 'sphere');
n = numel (x) - 1;
y = [(L(1:n, 1:n) - phi^2 * eye (n)) \ -L(1:n, end); 1];

t = linspace (0, 1, 101)';
slope = 2 * t .* (velm_interp (x.^2, t.^2, 1) * y);
exact = (phi * t .* cosh (phi * t) - sinh (phi * t)) ./ (t.^2 * sinh (phi));
exact(1) = 0;
fprintf ('Sphere, phi = %g, 10 interior nodes\n', phi);
fprintf ('  surface flux g * y  %.15f, exact %.15f\n', g * y, phi * coth (phi) - 1);
fprintf ('  slope at 101 points: largest error %.2e\n', max (abs (slope - exact)));
if (max (abs (slope - exact)) > 1e-9 || abs (g * y - (phi * coth (phi) - 1)) > 1e-12)
  error ('flux_profile:inaccurate', 'the slope is off by %g', max (abs (slope - exact)));
end

out = fullfile (tempdir (), 'velm_flux_profile.png');
if (exist ('OCTAVE_VERSION', 'builtin'))
  warning ('off', 'Octave:gnuplot-graphics');
  graphics_toolkit ('gnuplot');
end
h = figure ('visible', 'off');
plot (t, slope, '-', 'linewidth', 2, x, 2 * x .* (velm_interp (x.^2, x.^2, 1) * y), 'o');
grid on;
xlabel ('radius x');
ylabel ('dy/dx');
title ('Spherical pellet, \phi = 5: slope of the collocation solution');
legend ('interpolated slope', 'at the nodes', 'location', 'northwest');
print (h, out, '-dpng', '-r80');
close (h);
fprintf ('  wrote %s\n', out);
