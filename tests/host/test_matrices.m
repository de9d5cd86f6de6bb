% velm_matrices agrees with velm1 followed by velm3 row by row, and
% velm_interp with velm2 point by point, to rounding: the one-call functions
% use the accurate engine (tests/core checks its accuracy; the core's own
% bits are compared with these functions' in host.cross_refs and the soak).
% Rows of A and B sum to zero, rows of L inside the nodes to one.
exponents = [0 0; 1 1; 0.5 -0.5; -0.75 2.5; 7 0.25];
points = [0.3; -0.25; 1.5; 0; 1; NaN; Inf];
near = @(got, want, tol, what) assert (isempty (want) || max (abs (got(:) - want(:))) <= tol * max (1, max (abs (want(:)))), ...
                                       "%s: differs by %g", what, max ([0; abs(got(:) - want(:))]));
sets = 0;
for n = [0 1 2 5 17 40 98]
  ab = exponents(1 + mod (n, size (exponents, 1)), :);
  for flags = [0 0; 0 1; 1 0; 1 1]'
    wz = flags(1);
    wo = flags(2);
    [d1, d2, d3, x] = velm1 (n, wz, wo, ab(1), ab(2));
    [y, A, B, w] = velm_matrices (n, wz, wo, ab(1), ab(2));
    nt = n + wz + wo;
    what = sprintf ("n=%d flags %d%d alpha %g beta %g", n, wz, wo, ab(1), ab(2));
    near (y, x, 1e-13, ["nodes, " what]);
    assert (isequal (size (A), [nt nt]) && isequal (size (B), [nt nt]), what);
    for i = 1:nt
      near (A(i, :)', velm3 (nt, n, wz, wo, i, 1, d1, d2, d3, x), 1e-10, ["A row, " what]);
      near (B(i, :)', velm3 (nt, n, wz, wo, i, 2, d1, d2, d3, x), 1e-8, ["B row, " what]);
    end
    if (nt > 0)
      assert (max (abs (sum (A, 2))) <= 64 * eps * max (abs (A(:))), ["A row sums, " what]);
      assert (max (abs (sum (B, 2))) <= 64 * eps * max (abs (B(:))), ["B row sums, " what]);
    end
    if (n > 0)
      near (w, velm3 (nt, n, wz, wo, 1, 3, d1, d2, d3, x), 1e-12, ["w, " what]);
    else
      assert (isequal (w, zeros (nt, 1)), ["w without interior nodes, " what]);
    end
    % Points on the nodes as well as off them.
    t = [points; y(1:min (nt, 3))];
    L = velm_interp (y, t);
    assert (isequal (size (L), [numel(t) nt]), what);
    for k = 1:numel (t)
      if (! isfinite (t(k)))
        assert (all (isnan (L(k, :))), ["NaN or Inf point, " what]);
      elseif (any (t(k) == y))
        assert (isequal (L(k, :), double (t(k) == y')), ["point on a node, " what]);
      else
        near (L(k, :)', velm2 (nt, nt, t(k), x, d1), 1e-10, ["L row, " what]);
        if (nt > 1 && t(k) > 0 && t(k) < 1)
          assert (abs (sum (L(k, :)) - 1) <= 8 * eps * sum (abs (L(k, :))), ["L row sum, " what]);
        end
      end
    end
    sets += 1;
  end
end
printf ("%d node sets agreed\n", sets);

% Exponents near -1 give a node set, inside (0, 1) and increasing.
y = velm_matrices (50, 0, 0, -0.99999, -0.99999);
assert (all (y > 0 & y < 1) && all (diff (y) > 0));

% On nodes that are no velm1 set, in any order, velm_interp agrees with
% velm2 given their P'.
x = [0.9; 0.1; 0.5; -2; 3.25];
d1 = ones (5, 1);
for i = 1:5
  for j = [1:i-1, i+1:5]
    d1(i) = (x(i) - x(j)) * d1(i);
  end
end
L = velm_interp (x', [0.2 0.7]);
near (L(1, :)', velm2 (5, 5, 0.2, x, d1), 1e-14, "nodes in any order");
near (L(2, :)', velm2 (5, 5, 0.7, x, d1), 1e-14, "nodes in any order");

% Fewer outputs: each output is the same whatever follows it.
[y, A, B, w] = velm_matrices (6, 1, 0, 2, 0.5);
y1 = velm_matrices (6, 1, 0, 2, 0.5);
[~, A2] = velm_matrices (6, 1, 0, 2, 0.5);
[~, ~, B3] = velm_matrices (6, 1, 0, 2, 0.5);
velm_matrices (6, 1, 0, 2, 0.5);
expect_exact (ans, y, "velm_matrices with no outputs requested");
expect_exact (y1, y, "one output");
assert (isequal (A2, A) && isequal (B3, B));

% Shapes, empty included.
[y, A, B, w] = velm_matrices (0, 0, 0, 0, 0);
assert (isequal (size (y), [0 1]) && isequal (size (A), [0 0]) && isequal (size (B), [0 0]) ...
        && isequal (size (w), [0 1]));
[y, A, B, w] = velm_matrices (0, 1, 1, 0, 0);
assert (isequal (y, [0; 1]) && isequal (A, [-1 1; -1 1]) && isequal (w, [0; 0]));
assert (isequal (size (velm_interp ([0 1], zeros (3, 4, 2))), [24 2]));
assert (isequal (size (velm_interp ([0 1], [])), [0 2]));
assert (isequal (size (velm_interp (zeros (1, 0), [1 2])), [2 0]));
assert (isequal (size (velm_interp (zeros (0, 0), zeros (0, 0))), [0 0]));
P = reshape (linspace (0, 1, 6), 2, 3);
L = velm_interp ([0 0.5 1], P);
expect_exact (L(4, :)', velm_interp ([0 0.5 1], P(2, 2)), "points in column order");
assert (isequal (size (velm_quadrature ([0 0.5 1], 0, 0)), [1 3]));
assert (isequal (size (velm_quadrature ([0; 0.5; 1], 0, 0)), [3 1]));
assert (isequal (size (velm_quadrature (zeros (1, 0), 0, 0)), [1 0]));
assert (isequal (size (velm_quadrature ([], 0, 0)), [0 0]));
