% Reference values through the host functions, checked exactly.

% velm1 edge cases.
[d1, d2, d3, x] = velm1(2, 0, 0, 0, 0);
expect_exact (d1, [-0.5773502691896257; 0.5773502691896257], "velm1(2,0,0,0,0) deriv1");
expect_exact (d2, [2; 2], "velm1(2,0,0,0,0) deriv2");
expect_exact (d3, [0; 0], "velm1(2,0,0,0,0) deriv3");
expect_exact (x, [0.21132486540518713; 0.7886751345948129], "velm1(2,0,0,0,0) nodes");

[d1, d2, d3, x] = velm1(0, 0, 0, 0, 0);
for v = {d1, d2, d3, x}
  expect_exact (v{1}, zeros(0, 1), "velm1(0,0,0,0,0)");
end

% Fractions are truncated toward zero: 2.9 interior nodes are 2.
[e1, e2, e3, ex] = velm1(2, 1, 1, 1, 1);
[f1, f2, f3, fx] = velm1(2.9, 1.7, 1.2, 1, 1);
expect_exact (fx, ex, "velm1(2.9,1.7,1.2,1,1) nodes");
expect_exact (f1, e1, "velm1(2.9,1.7,1.2,1,1) deriv1");
expect_exact (f3, e3, "velm1(2.9,1.7,1.2,1,1) deriv3");

% Only the first element of an input matrix counts.
[g1, ~, ~, gx] = velm1([2 7; 9 9], 1, [1 0 0], [1 5 6], [1; -3]);
expect_exact (gx, ex, "velm1 with matrix inputs");
expect_exact (g1, e1, "velm1 with matrix inputs, deriv1");

% Other numeric classes and logicals give the same as doubles.
[h1, ~, ~, hx] = velm1(int8(2), true, uint16(1), single(1), int32(1));
expect_exact (hx, ex, "velm1 with integer, logical and single inputs");

% The typical road: nodes for three interior points and both ends. Its
% values are the core's (tests/core/reference_test.cpp); through the host
% they must be the row routines' bits (velm_probe calls them directly).
[d1, d2, d3, x] = velm1(3, 1, 1, 1, 1);
[p1, p2, p3, px] = velm_probe (1, 3, 1, 1, 1, 1);
expect_exact (x, px, "road nodes");
expect_exact (d1, p1, "road deriv1");
expect_exact (d2, p2, "road deriv2");
expect_exact (d3, p3, "road deriv3");
expect_exact (velm3 (5, 3, 1, 1, 1, 1, d1, d2, d3, x), velm_probe (3, 3, 1, 1, 1, 1, d1, d2, d3, x),
              "road first-derivative row 1");
expect_exact (velm3 (5, 3, 1, 1, 99, 3, d1, d2, d3, x), velm_probe (3, 3, 1, 1, 99, 3, d1, d2, d3, x),
              "road quadrature weights");
w = velm2 (5, 5, 0.3, x, d1);
expect_exact (velm2 (5, 5, 0.3, x, d1), velm_probe (2, 5, 0.3, x, d1), "road interpolation");
assert (abs (sum (w) - 1) < 8 * eps);
assert (abs (w' * x.^4 - 0.3^4) < 8 * eps);
row2 = velm3 (5, 3, 1, 1, 2, 1, d1, d2, d3, x);
expect_exact (row2, velm_probe (3, 3, 1, 1, 2, 1, d1, d2, d3, x), "road row 2");
assert (abs (row2' * x.^3 - 3 * x(2)^2) < 64 * eps);

% velm3 edge cases.
[d1, d2, d3, x] = velm1(1, 1, 1, 1, 1);
expect_exact (velm3(3, 1, 1, 1, 2, 2, d1, d2, d3, x), [4; -8; 4], "velm3 kind 2");
expect_exact (velm3(3, 1, 1, 1, 1, 1, d1, d2, d3, x), [-3; 4; -1], "velm3 kind 1");
expect_exact (velm3(3, 1, 1, 1, 1, 3, d1, d2, d3, x), [0; 1; 0], "velm3 kind 3");
for idx = [-7 0 2.5 1e12 NaN Inf]
  expect_exact (velm3(3, 1, 1, 1, idx, 3, d1, d2, d3, x), [0; 1; 0], "velm3 kind 3, any index");
end
expect_exact (velm3(0, 0, 0, 0, 1, 3, [], [], [], []), zeros(0, 1), "velm3 empty, kind 3");
expect_exact (velm3(0, 0, 0, 0, 1, 1, [], [], [], []), zeros(0, 1), "velm3 empty, kind 1");
expect_exact (velm3(0, 0, 1, 1, 2, 1, [-1 1 9], [2 2 9], [0 0 9], [0 1 9]), [-1; 1],
              "velm3 end nodes only, longer vectors");
r = velm3(0, 0, 1, 1, 1, 3, [-1; 1], [2; 2], [0; 0], [0; 1]);
assert (size(r), [2 1]);
assert (all (isnan (r)), "velm3 kind 3 without interior nodes divides by a zero sum");

% velm2 edge cases.
expect_exact (velm2(2, 2, 0.25, [0; 1], [-1; 1]), [0.75; 0.25], "velm2 two nodes");
expect_exact (velm2(-123.5, 2, 0.25, [0; 1], [-1; 1]), [0.75; 0.25], "velm2 any dim");
expect_exact (velm2(2, 0, 0.25, [], []), zeros(0, 1), "velm2 no nodes");
expect_exact (velm2 (NaN, 0, NaN, zeros (0, 3), zeros (1, 0)), zeros (0, 1), "velm2 no nodes, NaN");
expect_exact (velm2(3, 2, 0.25, [0; 1; 7; 8], [-1; 1; 5]), [0.75; 0.25], "velm2 longer vectors");
expect_exact (velm2(3, 3, 0.25, [0 0.5 1], [0.5 -0.25 0.5]), [0.375; 0.75; -0.125],
              "velm2 three nodes");
expect_exact (velm2(3, 3, 0.5, [0 0.5 1], [0.5 -0.25 0.5]), [0; 1; 0], "velm2 at a node");

% Zeros that are not a node set are refused, not returned: NaN alpha, and
% alpha + beta = -2, give NaN zeros; alpha = -1 puts a zero on the end node;
% both exponents very close to -1 push zeros outside [0, 1].
expect_refusal ("velm1:noConvergence", @velm1, {3, 0, 0, NaN, 1}, 4);
expect_refusal ("velm1:noConvergence", @velm1, {4, 1, 0, -1, -1}, 4);
expect_refusal ("velm1:noConvergence", @velm1, {3, 0, 1, -1, 0.5}, 4);
expect_refusal ("velm1:noConvergence", @velm1, {50, 0, 0, -0.99999, -0.99999}, 4);
% NaN and infinite points pass through by the routine's rules.
expect_exact (velm2 (2, 2, NaN, [0; 1], [-1; 1]), [1; 1], "velm2 at a NaN point");

% Octave's own array forms: ranges and logical arrays are plain arrays to the modules.
expect_exact (velm2 (2, 2, 0.25, 0:1, [-1 1]), [0.75; 0.25], "velm2 with a range of nodes");
[r1, ~, ~, rx] = velm1 (2:5, 1:2, true (2), 1:0.5:3, 1);
expect_exact (rx, ex, "velm1 with range and logical inputs");

% velm2 where the node product underflows or overflows, though no
% difference is zero: the row of the unscaled nodes, not zeros or NaN.
x = [0; 0.5; 1];
d1 = [0.5; -0.25; 0.5];
want = velm2 (3, 3, 0.3, x, d1);
for s = [1e-150, 1e150]
  got = velm2 (3, 3, 0.3 * s, x * s, d1 * s^2);
  assert (max (abs (got - want)) <= 4 * eps, "velm2 at scale %g: %s", s, mat2str (got'));
end
% A row in range keeps its bits: the routine's own formula.
expect_exact (velm2 (3, 3, 0.3, x, d1), want, "velm2 in range");
