% Only the requested outputs are filled: none requested still gives one (ans).
[d1, d2, d3, x] = velm1(4, 1, 0, 0.5, 2);

velm1 (4, 1, 0, 0.5, 2);
expect_exact (ans, d1, "velm1 with no outputs requested");
a = velm1 (4, 1, 0, 0.5, 2);
expect_exact (a, d1, "velm1 with one output");
[a, b] = velm1(4, 1, 0, 0.5, 2);
expect_exact (a, d1, "velm1 with two outputs, first");
expect_exact (b, d2, "velm1 with two outputs, second");
[a, b, c] = velm1(4, 1, 0, 0.5, 2);
expect_exact (c, d3, "velm1 with three outputs, third");
[~, ~, ~, a] = velm1(4, 1, 0, 0.5, 2);
expect_exact (a, x, "velm1 with four outputs, fourth");
velm1 (0, 0, 0, 0, 0);
expect_exact (ans, zeros (0, 1), "velm1 empty with no outputs requested");

w = velm3 (5, 4, 1, 0, 2, 1, d1, d2, d3, x);
velm3 (5, 4, 1, 0, 2, 1, d1, d2, d3, x);
expect_exact (ans, w, "velm3 with no outputs requested");
w = velm2 (5, 5, 0.3, x, d1);
velm2 (5, 5, 0.3, x, d1);
expect_exact (ans, w, "velm2 with no outputs requested");

% Outputs used directly in expressions.
assert (numel (velm1 (4, 1, 0, 0.5, 2)) == 5);
s = sum (velm3 (5, 4, 1, 0, 1, 3, d1, d2, d3, x));
assert (abs (s - 1) < 8 * eps);
