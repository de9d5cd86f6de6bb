% Edges where faults have slipped through before: the Beta function at large
% exponents, mesh weights with exponents, the smallest symmetric bodies,
% mesh end nodes, elements of 100 nodes and barycentric weights of clustered
% and tiny nodes.

% Above alpha + beta + 2 = 4096 the Beta function comes from log-gamma; its
% scale, not only its digits, must survive. The weights of every kind sum to
% the integral of (1 - t)^alpha t^beta over [0, 1], B(beta + 1, alpha + 1)
% (from mpmath), to the units in the last place of a log-gamma near 4e4.
% B(2001, 3001) = 6.5e-1464 is below the doubles: every weight is 0.
beta_cases = {5000, 0, 1 / 5001;
              0, 6000, 1 / 6001;
              4000, 100, 4.0490498596842181e-207;
              3000, 2000, 0};
for kind = {'gauss', 'radau-left', 'radau-right', 'lobatto'}
  for c = 1:rows (beta_cases)
    [alpha, beta, want] = beta_cases{c, :};
    [~, W] = velm_rule (kind{1}, 3, alpha, beta);
    what = sprintf ("velm_rule ('%s', 3, %g, %g)", kind{1}, alpha, beta);
    assert (all (isfinite (W)), "%s: weights not finite", what);
    if (want == 0)
      assert (! any (W), "%s: weights below the doubles are not 0", what);
    else
      assert (abs (sum (W) - want) <= 1e-10 * want, "%s: sum %.17g, want %.17g", what,
              sum (W), want);
    end
  end
end

% W integrates f dx whatever exponents place the nodes: exactly to the degree
% of the interpolatory rule on each element's weighted nodes (n + 1 for
% Lobatto, n for Radau), to the full degree with no exponents. alpha = 0 with
% beta != 0 must not pass for "no exponents".
mesh_cases = {'radau', 0, 1, 3; 'radau', 1, 0, 3; 'radau', 0, 0, 6;
              'lobatto', 0.5, 1.5, 4; 'lobatto', 0, 1, 4; 'lobatto', 0, 0, 7};
for c = 1:rows (mesh_cases)
  [kind, alpha, beta, degree] = mesh_cases{c, :};
  M = velm_mesh ([0 .5 1], 3, kind, alpha, beta);
  for d = 0:degree
    assert (abs (M.W' * M.x.^d - 1 / (d + 1)) <= 1e-14,
            "velm_mesh ([0 .5 1], 3, '%s', %g, %g): W' * x.^%d = %.17g", kind, alpha, beta,
            d, M.W' * M.x.^d);
  end
end

% The smallest body is the surface node alone, with all the weight; with n
% interior nodes, Gauss in u = x^2, the volume average a / (a + 2k) of x^(2k)
% is exact for k up to 2n - 1.
geometries = {'slab', 'cylinder', 'sphere'};
for a = 1:3
  [x, L, g, W] = velm_symmetric (0, geometries{a});
  expect_exact (x, 1, ["velm_symmetric (0) nodes, " geometries{a}]);
  expect_exact (W, 1, ["velm_symmetric (0) W, " geometries{a}]);
  for n = 1:3
    [x, L, g, W] = velm_symmetric (n, geometries{a});
    assert (x(end) == 1 && abs (sum (W) - 1) <= 4 * eps, "velm_symmetric (%d, '%s')", n,
            geometries{a});
    for k = 1:2 * n - 1
      assert (abs (W' * x.^(2 * k) - a / (a + 2 * k)) <= 8 * eps,
              "velm_symmetric (%d, '%s'): volume average of x^%d", n, geometries{a}, 2 * k);
    end
  end
end

% Every break is a node, bit for bit. The last element of each set has
% a + (b - a) != b in doubles, so a node placed as a + h t misses its end.
end_cases = {[0.1 0.7 2.9 7.7], 4; [-1 -0.3 0.4 1.7], 4; [-1e-3 1/3 2/3 1.7], 4;
             [-1e-3 1/3 2/3 1.7], [2 4 1]};
for kind = {'lobatto', 'radau'}
  for c = 1:rows (end_cases)
    [breaks, counts] = end_cases{c, :};
    M = velm_mesh (breaks, counts, kind{1});
    at = 1 + [0 cumsum(counts .* ones (1, numel (breaks) - 1) + 1)];
    assert (numel (M.x) == at(end));
    expect_exact (M.x(at), breaks, sprintf ("velm_mesh (%s, %s, '%s') at the breaks",
                                            mat2str (breaks), mat2str (counts), kind{1}));
  end
end

% An element of exactly 100 nodes, 98 interior and both ends, is taken (an
% off-by-one at that size refuses it).
for kind = {'lobatto', 'radau'}
  for counts = {98, [98 3]}
    breaks = linspace (0, 1, numel (counts{1}) + 1);
    M = velm_mesh (breaks, counts{1}, kind{1});
    assert (sum (M.element == 1) == 100 && abs (sum (M.W) - 1) <= 1e-13,
            "velm_mesh with a 100-node element, '%s'", kind{1});
  end
end
[x, W] = velm_rule ('lobatto', 98);
assert (numel (x) == 100 && abs (sum (W) - 1) <= 1e-13, "velm_rule ('lobatto', 98)");

% Barycentric weights where the node products leave the double range: 1e-300
% and 1e-3 apart; two scales 1e100 and 1e200 apart (the weights of 1 and 2
% then below the doubles, 0); 30 nodes 3.4e-14 apart, products near 1e-370.
% The references are 1 / prod (x_j - x_k) of these very doubles in mpmath
% (50 digits), scaled to the largest magnitude 1.
bary_cases = {
  [1e-300 1.001e-300 1.002e-300 1.003e-300 1.0040000000000001e-300 1.005e-300 ...
   1.0060000000000001e-300 1.0069999999999998e-300 1.0080000000000001e-300 ...
   1.0089999999999999e-300], ...
  [-0.0079365079365083281 0.071428571428560808 -0.2857142857142777 0.66666666666660768 ...
   -0.99999999999996403 1 -0.66666666666670904 0.28571428571433694 -0.071428571428557366 ...
   0.0079365079365110586];
  [1e-100 2e-100 3.0000000000000001e-100 1 2], [0.5 -1 0.5 -2e-200 2.5e-201];
  [1e-200 2e-200 3e-200 1 2], [0.5 -1 0.5 0 0];
  [0.5 0.50000000000003453 0.50000000000006894 0.50000000000010347 0.50000000000013789 ...
   0.50000000000017242 0.50000000000020695 0.50000000000024136 0.50000000000027589 ...
   0.50000000000031031 0.50000000000034484 0.50000000000037936 0.50000000000041378 ...
   0.50000000000044831 0.50000000000048272 0.50000000000051725 0.50000000000055167 ...
   0.5000000000005862 0.50000000000062073 0.50000000000065514 0.50000000000068967 ...
   0.50000000000072409 0.50000000000075862 0.50000000000079314 0.50000000000082756 ...
   0.50000000000086209 0.50000000000089651 0.50000000000093103 0.50000000000096556 ...
   0.50000000000099998], ...
  [-1.2855014508880768e-08 3.7480666457065248e-07 -5.2222332668153191e-06 ...
   4.7131804859597562e-05 -0.00030507451555943874 0.0015255527065987334 ...
   -0.006125537421552394 0.020093413701144616 -0.055332449660731628 0.12883022068266883 ...
   -0.25739473665487117 0.44587661330027878 -0.668839171938583 0.87522640370295834 -1 ...
   0.99966885507318926 -0.87421490322092932 0.66682273323271479 -0.4451732801341402 ...
   0.25813893897517287 -0.12894494460621989 0.055315980371439193 -0.020047148308261417 ...
   0.006103946627739173 -0.0015309305078087302 0.00030554130354046598 ...
   -4.7149315996305388e-05 5.2139902505652145e-06 -3.718190680276532e-07 ...
   1.2912783077984267e-08]};
for c = 1:rows (bary_cases)
  [x, want] = bary_cases{c, :};
  w = velm_barycentric (x);
  assert (size (w), size (x));
  err = abs (w - want) ./ (8 * eps * abs (want));
  assert (! any (err > 1), "velm_barycentric of %d nodes: %s", numel (x), mat2str (w, 17));
end

% Intervals and elements too short for their nodes: refused, where they once
% gave repeated nodes (and a mesh that velm_mesh_interp then refused as none
% of velm's). Positions count from 1.
short_cases = {
  @() velm_rule ("gauss", 3, 0, 0, [1, 1 + 2^-52]), "velm_rule:badInterval", ...
  "interval must be long enough for 3 distinct nodes, got [1, 1.0000000000000002], where nodes 1 and 2 are both 1";
  @() velm_rule ("lobatto", 1, 0, 0, [1e16, 1e16 + 2]), "velm_rule:badInterval", "";
  @() velm_matrices (3, 1, 1, 0, 0, [1, 1 + 2^-51]), "velm_matrices:badInterval", "";
  @() velm_mesh ([1e16, 1e16 + 2, 1e16 + 4], 5, "lobatto"), "velm_mesh:badBreaks", ...
  "breaks must leave each element room for distinct nodes, got element 1 = [1e+16, 10000000000000002] of 7 nodes, where nodes 1 and 2 are both 1e+16";
  @() velm_mesh ([0, 1, 1 + 2^-51], 3, "radau"), "velm_mesh:badBreaks", ""};
for c = 1:rows (short_cases)
  [call, id, text] = short_cases{c, :};
  try
    call ();
    error ("test:accepted", "%s: an interval too short was taken", func2str (call));
  catch err
    assert (strcmp (err.identifier, id), "%s: %s (%s)", func2str (call), err.identifier,
            err.message);
    if (! isempty (text))
      name = strtok (id, ":");
      assert (strcmp (err.message, [name ": " text]), err.message);
    end
  end
end
% Just long enough: every node distinct, the weights summing to b - a.
h = 2^-52;
[x, W] = velm_rule ("lobatto", 0, 0, 0, [1, 1 + h]);
assert (isequal (x, [1; 1 + h]) && sum (W) == h);
assert (sum (velm_quadrature ([1 1 + h], 0, 0, [1, 1 + h])) == h);
assert (isequal (velm_integration ([1 1 + h], [1, 1 + h]) * [1; 1], [0; h]));
M = velm_mesh ([1, 2, 2 + 16 * eps(2)], 2, "lobatto");
assert (all (diff (M.x) > 0) && size (velm_mesh_interp (M, M.x), 1) == numel (M.x));

% Names that a NUL follows a valid name in, and counts with a fraction,
% are refused by every function that reads them (a reader that stops at the
% NUL, or truncates, would take them).
M = velm_mesh ([0 0.5 1], 2, "lobatto");
tampered = M;  tampered.kind = ["lobatto" char(0) "x"];
named_cases = {
  @() velm_rule (["gauss" char(0) "x"], 3), "velm_rule:badKind";
  @() velm_rule (["lobatto" char(0)], 3), "velm_rule:badKind";
  @() velm_symmetric (3, ["slab" char(0) "x"]), "velm_symmetric:badGeometry";
  @() velm_mesh ([0 1], 3, ["radau" char(0) "x"]), "velm_mesh:badKind";
  @() velm_mesh ([0 1], 3, "lobatto", 0, 0, ["sphere" char(0)]), "velm_mesh:badGeometry";
  @() velm_mesh_interp (tampered, 0.5), "velm_mesh_interp:badKind";
  @() velm_rule ("lobatto", 1.5), "velm_rule:badCount";
  @() velm_symmetric (2.7, "slab"), "velm_symmetric:badCount";
  @() velm_mesh ([0 0.5 1], [2 2.5], "radau"), "velm_mesh:badCount";
  @() velm_mesh ([0 1], single(2.5), "lobatto"), "velm_mesh:badCount"};
for c = 1:rows (named_cases)
  expect_refusal (named_cases{c, 2}, named_cases{c, 1}, {});
end
