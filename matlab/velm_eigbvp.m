% VELM_EIGBVP  Eigenvalues of a linear boundary-value problem by collocation, with error control.
%
%   res = velm_eigbvp (odefun, bcfun, solinit)
%   res = velm_eigbvp (odefun, bcfun, solinit, k, sigma, options)
%
%   Finds the k eigenvalues lam nearest sigma of
%
%     y' = A(x) y + lam M(x) y (+ S y / (x - a)) on [a, b],
%     Ba(lam) y(a) + Bb(lam) y(b) = 0,
%
%   written as for velm_bvp: odefun(x, y, lam) returns y' (n x 1 at a
%   point, or n x numel (x) with Vectorized 'on'), bcfun(ya, yb, lam) the n
%   residuals. Both must be linear and homogeneous in y and lam; they are
%   evaluated at real y and lam only, and may return complex values. One
%   that is not linear is refused (velm_eigbvp:badFunction).
%
%   The eigenfunctions are collocated at the Gauss points of a mesh of
%   Lobatto elements, the discrete problem solved by LAPACK's QZ, and the
%   mesh raised in degree, then split, until each eigenvalue agrees with the
%   discretisation two degrees lower to
%     |error| <= RelTol * max (|lam|, 1e-3 * max |lam_j|)
%   or the next mesh would pass NMax nodes (then a warning
%   velm_eigbvp:notConverged, and status 1).
%
%   Inputs:
%     odefun, bcfun  function handles or names
%     solinit        a struct with x (the first breaks, strictly increasing)
%                    and y (n rows: only its rows count), as velm_bvpinit
%                    makes it
%     k              how many eigenvalues (default 6)
%     sigma          the target, a real or complex number (default 0), or
%                    'LR' for the k of largest real part
%     options        a struct of RelTol (default 1e-8), NMax (default 1000),
%                    Degree (the first degree, default 4), Vectorized ('on'
%                    or 'off') and SingularTerm (S, n x n)
%
%   Output res, a struct:
%     lambda   k x 1, nearest sigma first (complex when any is)
%     err      k x 1, each eigenvalue's estimated error; bound, what it
%              was allowed; ferr, each eigenfunction's estimated error in
%              the max norm (its elements' last two Legendre coefficients)
%     sol      1 x k struct array, each eigenfunction as a solution that
%              velm_bvp_eval evaluates (fields x, y, breaks, degrees),
%              scaled to a largest value of 1 (y complex for a complex one)
%     status   0 converged, 1 node limit; success, message
%
%   Example: y'' + lam y = 0, y(0) = y(pi) = 0, whose eigenvalues are j^2
%     res = velm_eigbvp (@(x, y, lam) [y(2); -lam * y(1)], ...
%                        @(ya, yb, lam) [ya(1); yb(1)], ...
%                        velm_bvpinit ([0 pi], [0 0]), 4);
%     res.lambda'                          % 1 4 9 16
%     y = velm_bvp_eval (res.sol(2), 0.3);  % sin(0.6)/2 up to its sign
%
%   See also: velm_bvp, velm_bvp_eval, velm_bvpinit.
function varargout = velm_eigbvp (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!test
%! % y'' + lam y = 0 on [0, pi]: lam = j^2, eigenfunctions sin(j x) / j.
%! res = velm_eigbvp (@(x, y, lam) [y(2); -lam * y(1)], @(a, b, lam) [a(1); b(1)], ...
%!                    velm_bvpinit ([0 pi], [0 0]), 3, 0, struct ('RelTol', 1e-10));
%! assert (res.success);
%! assert (res.lambda, [1; 4; 9], 1e-9 * [1; 4; 9]);
%! xi = [0.3 1.2];
%! for j = 1:3
%!   y = velm_bvp_eval (res.sol(j), xi);
%!   assert (abs (y(1, :)), abs (sin (j * xi) / j), 1e-8);
%! end
%!test
%! % Complex convection y'' + c y' + lam y = 0 on [0, 2]: lam = j^2 pi^2 / 4 + c^2 / 4.
%! c = 1 + 2i;
%! res = velm_eigbvp (@(x, y, lam) [y(2, :); -c * y(2, :) - lam * y(1, :)], ...
%!                    @(a, b, lam) [a(1); b(1)], velm_bvpinit ([0 1 2], [0 0]), 3, 0, ...
%!                    struct ('RelTol', 1e-12, 'Vectorized', 'on'));
%! want = (1:3)'.^2 * pi^2 / 4 + c^2 / 4;
%! assert (abs (res.lambda - want) <= 1e-12 * abs (want));
%! assert (! isreal (res.sol(1).y));
%! % velm_bvp_eval evaluates a complex eigenfunction: it solves the equation.
%! xi = [0.2 0.9 1.7];
%! [y, yp] = velm_bvp_eval (res.sol(2), xi);
%! assert (! isreal (y));
%! assert (abs (yp(2, :) + c * y(2, :) + res.lambda(2) * y(1, :)) < 1e-6);
%!test
%! % 'LR': y'' = lam y on [0, pi] has lam = -j^2.
%! res = velm_eigbvp (@(x, y, lam) [y(2); lam * y(1)], @(a, b, lam) [a(1); b(1)], ...
%!                    velm_bvpinit ([0 pi], [0 0]), 2, 'LR');
%! assert (res.lambda, [-1; -4], 1e-7);
%!warning <more nodes than allowed> velm_eigbvp (@(x, y, lam) [y(2); -lam * exp(2 * x) * y(1)], @(a, b, lam) [a(1); b(1)], velm_bvpinit ([0 1], [0 0]), 6, 0, struct ('RelTol', 1e-14, 'NMax', 20));
%!error id=velm_eigbvp:badFunction velm_eigbvp (@(x, y, lam) [y(2); -lam * y(1)^2], @(a, b, lam) [a(1); b(1)], velm_bvpinit ([0 1], [0 0]))
%!error id=velm_eigbvp:badOption velm_eigbvp (@(x, y, lam) [y(2); -lam * y(1)], @(a, b, lam) [a(1); b(1)], velm_bvpinit ([0 1], [0 0]), 2, 'SM')
