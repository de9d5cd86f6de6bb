% velm_eigbvp through the host: spectra from closed forms and mpmath met to
% RelTol, odefun called point by point or vectorised, complex values, the
% eigenfunctions through velm_bvp_eval, and the errors a user meets.
warning ("off", "backtrace");

function f = failing (x, y, lam)
  error ("test:own", "odefun gave up");
end

dirichlet = @(ya, yb, lam) [ya(1); yb(1)];
% {name, odefun, bcfun, breaks, options, reference}
cases = {
  "sine", @(x, y, lam) [y(2); -lam * y(1)], dirichlet, [0 pi], struct(), (1:5)'.^2
  % J0(s) Y0(s e) = J0(s e) Y0(s), lam = s^2: mpmath, 40 digits.
  "exponential weight, vectorised", @(x, y, lam) [y(2, :); -lam * exp(2 * x) .* y(1, :)], ...
    dirichlet, [0 0.5 1], struct("Vectorized", "on"), ...
    [3.263558079709919132; 13.28359037658917629; 29.99538289166497055; 53.39413392200991977; 83.47894312704039027]
  % y'(1) = lam y(1): cot s = s (mpmath).
  "lambda in bcfun", @(x, y, lam) [y(2); -lam * y(1)], @(ya, yb, lam) [ya(1); yb(2) - lam * yb(1)], ...
    [0 1], struct(), ...
    [0.7401738843949670422; 11.73486182994196834; 41.43880784757046581; 90.80821420921524846; 159.9032889738320479]
  % y'' + y'/x + lam y = 0: mpmath's besseljzero(0, k)^2.
  "Bessel, SingularTerm", @(x, y, lam) [y(2); -lam * y(1)], @(ya, yb, lam) [ya(2); yb(1)], ...
    [0 1], struct("SingularTerm", [0 0; 0 -1]), ...
    [5.783185962946784521; 30.47126234366208640; 74.88700679069518344; 139.0402844264598490; 222.9323036176341570]
  % Mathieu, q = 1, periodic on [0, pi]: a0, b2, a2, b4, a4 (mpmath's
  % eigsy of the Fourier coefficients' recurrences).
  "Mathieu", @(x, y, lam) [y(2); (2 * cos(2 * x) - lam) * y(1)], @(ya, yb, lam) ya - yb, ...
    [0 pi/2 pi], struct(), ...
    [-0.4551386041074135482; 3.917024772998471187; 4.371300982735085661; 16.03297008140579441; 16.03383234035951396]
};
for tol = [1e-6 1e-9 1e-12]
  for i = 1:rows (cases)
    [name, f, bc, x, opts, want] = cases{i, :};
    opts.RelTol = tol;
    res = velm_eigbvp (f, bc, velm_bvpinit(x, [0 0]), numel (want), 0, opts);
    assert (res.success, "%s: %s", name, res.message);
    err = abs (res.lambda - want);
    assert (all (err <= tol * abs (want)), "%s at %g: %s", name, tol, mat2str (err' ./ abs (want'), 3));
    assert (all (err <= res.err + 1e-13 * abs (want)), "%s: estimate below the error", name);
  end
end

% A complex problem: lam = j^2 pi^2 / 4 + c^2 / 4, the eigenfunctions
% complex, evaluated by velm_bvp_eval, solving their equation.
c = 1 + 2i;
res = velm_eigbvp (@(x, y, lam) [y(2); -c * y(2) - lam * y(1)], dirichlet, ...
                   velm_bvpinit([0 2], [0 0]), 4, 0, struct("RelTol", 1e-10));
want = (1:4)'.^2 * pi^2 / 4 + c^2 / 4;
assert (abs (res.lambda - want) <= 1e-10 * abs (want));
for j = 1:4
  [y, yp] = velm_bvp_eval (res.sol(j), [0.3 1.1 1.8]);
  assert (abs (yp(2, :) + c * y(2, :) + res.lambda(j) * y(1, :)) < 1e-6);
  assert (max (abs (res.sol(j).y(:))), 1, 1e-15);
end
assert (size (res.ferr), [4 1]);
assert (all (res.ferr < 1e-6), mat2str (res.ferr', 3));

% A complex target picks the eigenvalues nearest it.
res = velm_eigbvp (@(x, y, lam) [y(2); -lam * y(1)], dirichlet, velm_bvpinit([0 pi], [0 0]), ...
                   2, 12 + 1i);
assert (res.lambda, [9; 16], 1e-7);

% The user's own error comes through under its identifier.
try
  velm_eigbvp (@failing, dirichlet, velm_bvpinit([0 1], [0 0]));
  error ("test:eig", "a failing odefun went unnoticed");
catch err
  assert (err.identifier, "test:own");
end

% Refusals, in the user's terms.
ok = @(x, y, lam) [y(2); -lam * y(1)];
expect_refusal ("velm_eigbvp:badFunction", @velm_eigbvp, {@(x, y, lam) [y(2) + 1; -lam * y(1)], dirichlet, velm_bvpinit([0 1], [0 0])});
expect_refusal ("velm_eigbvp:badFunction", @velm_eigbvp, {ok, @(ya, yb, lam) [ya(1); lam^2 * yb(1)], velm_bvpinit([0 1], [0 0])});
expect_refusal ("velm_eigbvp:badFunction", @velm_eigbvp, {@(x, y, lam) [y(2); NaN], dirichlet, velm_bvpinit([0 1], [0 0])});
try
  velm_eigbvp (@(x, y, lam) [y(2); NaN], dirichlet, velm_bvpinit([0 1], [0 0]));
catch err
  assert (! isempty (strfind (err.message, "odefun returned NaN for component 2")), err.message);
end
expect_refusal ("velm_eigbvp:badOption", @velm_eigbvp, {ok, dirichlet, velm_bvpinit([0 1], [0 0]), 2, 0, struct("Stats", "on")});
expect_refusal ("velm_eigbvp:badTolerance", @velm_eigbvp, {ok, dirichlet, velm_bvpinit([0 1], [0 0]), 2, 0, struct("RelTol", -1)});
expect_refusal ("velm_eigbvp:badShape", @velm_eigbvp, {@(x, y, lam) [y(2); -lam * y(1); 0], dirichlet, velm_bvpinit([0 1], [0 0])});
expect_refusal ("velm_eigbvp:tooManyInputs", @velm_eigbvp, {ok, dirichlet, velm_bvpinit([0 1], [0 0]), 2, 0, struct(), 7});
expect_refusal ("velm_eigbvp:tooFewInputs", @velm_eigbvp, {ok, dirichlet});
try
  velm_eigbvp (ok, dirichlet);
catch err
  assert (! isempty (strfind (err.message, "(odefun, bcfun, solinit, k, sigma, options)")), err.message);
end
printf ("velm_eigbvp: all passed\n");
