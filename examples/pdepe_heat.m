% A script written for MATLAB's pdepe, run with the solver renamed: the
% calls, the functions and the layout of sol are pdepe's. A slab held at
% 0 at x = 0 and cooled at x = 1 by a flux that decays in time:
%   u_t = u_xx on 0 < x < 1, u(0, t) = 0, u_x(1, t) = -pi exp(-pi^2 t),
%   u(x, 0) = sin(pi x),
% whose solution is u = exp(-pi^2 t) sin(pi x).
m = 0;
x = linspace (0, 1, 11);
t = linspace (0, 0.5, 6);
pdefun = @(x, t, u, dudx) deal (1, dudx, 0);
icfun = @(x) sin (pi * x);
% p + q f = 0 at each end: u = 0 at the left, f - flux = 0 at the right.
bcfun = @(xl, ul, xr, ur, t) deal (ul, 0, pi * exp (-pi^2 * t), 1);
sol = velm_pdepe (m, pdefun, icfun, bcfun, x, t);
u = sol(:, :, 1);

exact = exp (-pi^2 * t') * sin (pi * x);
fprintf ('Heat flux into a slab, pdepe''s defaults (RelTol 1e-3, AbsTol 1e-6)\n\n');
fprintf ('%6s %12s %12s %10s\n', 't', 'u(0.5, t)', 'exact', 'error');
for i = 1:numel (t)
  fprintf ('%6.2f %12.8f %12.8f %10.1e\n', t(i), u(i, 6), exact(i, 6), u(i, 6) - exact(i, 6));
end
err = max (abs (u(:) - exact(:)));
fprintf ('largest error %.1e: the tolerances of the time integration\n', err);

% pdeval's call: from the values at x alone, a linear interpolant and its
% slope (here the slope at the left end, pi exp(-pi^2 t)).
slope = pi * exp (-pi^2 * t(end));
[uout, duoutdx] = velm_pdeval (m, x, u(end, :), [0 0.25 0.5]);

% Tighter tolerances, and velm's second output, the whole solution: the
% elements' polynomials give the slope to the accuracy of the solution.
options = odeset ('RelTol', 1e-7, 'AbsTol', 1e-10);
[sol, info] = velm_pdepe (m, pdefun, icfun, bcfun, x, t, options);
tight = max (max (abs (sol - exact)));
[ufine, dudxfine] = velm_pdeval (info, [0 0.25 0.5], numel (t));
fprintf ('with RelTol 1e-7 and AbsTol 1e-10: largest error %.1e\n\n', tight);
fprintf ('u_x(0, %g) = %.8f\n', t(end), slope);
fprintf ('  from the values at x, as pdeval takes them: %.8f\n', duoutdx(1));
fprintf ('  from the elements, velm_pdeval (info, ...): %.8f\n', dudxfine(1));

if (err > 5e-3 || tight > 1e-6 || abs (dudxfine(1) - slope) > 1e-5 * slope)
  error ('pdepe_heat:inaccurate', 'errors %g and %g in u, slope %.10g', err, tight, dudxfine(1));
end
