% velm_matrices equals velm1 followed by velm3 row by row, and velm_interp
% equals velm2 point by point, bit for bit, over a few node sets: all four
% end-node choices, several sizes, alpha and beta. The whole grid (every
% n_interior to 98, both storage orders) is asserted in C++ on the core
% entries (tests/core/entries_test.cpp); here the gateways' mapping counts.
exponents = [0 0; 1 1; 0.5 -0.5; -0.75 2.5; 7 0.25];
points = [0.3; -0.25; 1.5; 0; 1; NaN; Inf];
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
    expect_exact (y, x, ["nodes, " what]);
    assert (isequal (size (A), [nt nt]) && isequal (size (B), [nt nt]), what);
    for i = 1:nt
      expect_exact (A(i, :)', velm3 (nt, n, wz, wo, i, 1, d1, d2, d3, x), ["A row, " what]);
      expect_exact (B(i, :)', velm3 (nt, n, wz, wo, i, 2, d1, d2, d3, x), ["B row, " what]);
    end
    expect_exact (w, velm3 (nt, n, wz, wo, 1, 3, d1, d2, d3, x), ["w, " what]);
    % Points on the nodes as well as off them.
    t = [points; x(1:min (nt, 3))];
    L = velm_interp (x, t);
    assert (isequal (size (L), [numel(t) nt]), what);
    for k = 1:numel (t)
      if (isnan (t(k)))
        assert (all (isnan (L(k, :))), ["NaN point, " what]);
      else
        expect_exact (L(k, :)', velm2 (nt, nt, t(k), x, d1), ["L row, " what]);
      end
    end
    sets += 1;
  end
end
printf ("%d node sets agreed\n", sets);

% velm_interp forms P' itself, as velm1 does: on nodes that are not a
% velm1 set it still equals velm2 with that P'.
x = [0.9; 0.1; 0.5; -2; 3.25];
d1 = ones (5, 1);
for i = 1:5
  for j = [1:i-1, i+1:5]
    d1(i) = (x(i) - x(j)) * d1(i);
  end
end
L = velm_interp (x', [0.2 0.7]);
expect_exact (L(1, :)', velm2 (5, 5, 0.2, x, d1), "nodes in any order");
expect_exact (L(2, :)', velm2 (5, 5, 0.7, x, d1), "nodes in any order");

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
assert (isequal (y, [0; 1]) && isequal (A, [-1 1; -1 1]) && all (isnan (w)));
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
