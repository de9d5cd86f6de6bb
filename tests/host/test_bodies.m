% Bodies on meshes: the pellet's effectiveness factor with first-order
% kinetics, L c = phi^2 c at every node but the surface and c(R) = 1 there,
% against the exact factors; and the one-element mesh is velm_symmetric.
breaks = [0 0.9 0.96 0.98 0.99 0.995 0.998 0.9995 1];
cases = {
  % geometry    phi   exact effectiveness factor                          tolerance
  "sphere",     500,  3/500^2*(500*coth(500) - 1),                        1e-12
  "slab",       500,  tanh(500)/500,                                      1e-12
  "cylinder",   500,  2*besseli(1, 500, 1)/(500*besseli(0, 500, 1)),      1e-12
  "sphere",     5,    3/25*(5*coth(5) - 1),                               1e-11
};
for k = 1:rows (cases)
  [geometry, phi, exact, tolerance] = cases{k, :};
  M = velm_mesh (breaks, 8, "lobatto", 0, 0, geometry);
  n = numel (M.x);
  A = M.L - phi^2 * speye (n);
  A(n, :) = 0;
  A(n, n) = 1;   % the only condition the user writes: c = 1 at the surface
  c = A \ [zeros(n - 1, 1); 1];
  eta = M.W' * c;
  assert (abs (eta / exact - 1) < tolerance, "%s at phi = %g: eta %.17g, exact %.17g", ...
          geometry, phi, eta, exact);
  % The surface flux gives the same factor: a c'(R) / (phi^2 R).
  flux = M.g * c;
  dims = struct ("slab", 1, "cylinder", 2, "sphere", 3);
  assert (abs (dims.(geometry) * flux / phi^2 / exact - 1) < 1e-9, "%s flux", geometry);
end

% One element on [0, 1] is the symmetric body, bit for bit.
for g = {"slab", "cylinder", "sphere"}
  for alpha = [0 1]
    [x, L, gs, W] = velm_symmetric (6, g{1}, alpha);
    M = velm_mesh ([0 1], 6, "lobatto", alpha, 0, g{1});
    assert (isequal (M.x, x) && isequal (full (M.L), L) && isequal (M.g, gs) && isequal (M.W, W), ...
            "%s, alpha %g: not velm_symmetric", g{1}, alpha);
  end
end

% Interpolation inside the centre element is even in x, and exact there
% for even polynomials of its degree; the slope at the centre is 0.
M = velm_mesh ([0 0.5 1], [4 5], "lobatto", 0, 0, "sphere");
f = @(x) 1 + x.^2 - 3 * x.^6;
t = [0; 0.1; 0.25; 0.5];
assert (velm_mesh_interp (M, t) * f (M.x), f (t), 1e-14);
assert (velm_mesh_interp (M, 0, 1) * f (M.x), 0, 1e-13);
assert (velm_mesh_interp (M, t, 2) * f (M.x), 2 - 90 * t.^4, 1e-10);
printf ("bodies on meshes checked\n");

% The Octave limits are exact: an element of 1000 nodes and a rule of 4096.
M = velm_mesh ([0 1], 998, "lobatto");
assert (numel (M.x) == 1000 && abs (sum (M.W) - 1) < 1e-13);
assert (numel (velm_rule ("lobatto", 4094)) == 4096);

% Orders beyond an element's degree give zeros at once, whatever their size.
for g = {"none", "sphere"}
  M = velm_mesh ([0 0.5 1], 4, "lobatto", 0, 0, g{1});
  tic;
  L = velm_mesh_interp (M, [0.1 0.7], 2147483647);
  assert (toc < 30 && ! any (L(:)), "order 2^31 - 1 on %s", g{1});   % not 2^31 steps
end
