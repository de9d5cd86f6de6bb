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

% velm_rule asked for x and W alone forms no matrices; the values are those
% of the full call, bit for bit.
for c = {{"gauss", 5}, {"radau-left", 3, 0.5, 1.5, [10 14]}, {"radau-right", 0, 2, 0}, ...
         {"lobatto", 40, -0.75, 3, [-1e-3 1.7]}}
  [x, W, A, B] = velm_rule (c{1}{:});
  [x2, W2] = velm_rule (c{1}{:});
  expect_exact (x2, x, ["velm_rule x alone, " c{1}{1}]);
  expect_exact (W2, W, ["velm_rule W without A and B, " c{1}{1}]);
  x1 = velm_rule (c{1}{:});
  expect_exact (x1, x, ["velm_rule with one output, " c{1}{1}]);
end

% Outputs used directly in expressions.
assert (numel (velm1 (4, 1, 0, 0.5, 2)) == 5);
s = sum (velm3 (5, 4, 1, 0, 1, 3, d1, d2, d3, x));
assert (abs (s - 1) < 8 * eps);
