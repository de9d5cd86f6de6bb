% Bad inputs are refused with their identifiers, the host survives, and the
% modules give the same exact results afterwards.

[d1, d2, d3, x] = velm1(3, 1, 1, 1, 1);
good1 = {3, 1, 1, 1, 1};
good2 = {5, 5, 0.3, x, d1};
good3 = {5, 3, 1, 1, 2, 1, d1, d2, d3, x};
before = {velm3(good3{:}), velm2(good2{:})};
[ym, Am] = velm_matrices (3, 1, 1, 1, 1);

with = @(args, k, v) [args(1:k-1), {v}, args(k+1:end)];
bad_values = {{}, "2", {2}, struct("a", 2), @sin, 2i, sparse(2), [], zeros(0, 3), ...
              single([]), inputParser()};
bad_ids = [repmat({"badType"}, 1, 7), repmat({"emptyInput"}, 1, 3), {"badType"}];

goodm = {3, 1, 1, 1, 1, [0 1]};
goodi = {x, [0.3 0.7], 1};
goodq = {x, 0.5, 1, [0 1]};
goodr = {"gauss", 3, 0, 0, [0 1]};
goods = {3, "slab", 0};

cases = {};  % {function, args, nargout, identifier}
% Numbers of inputs and outputs, and the class of every input. The one-call
% functions also take their scalars as single values only, and their node
% lists have no length to fall short of. The last column: how many inputs
% must be given.
for f = {{@velm1, good1, 4, false, 5}, {@velm2, good2, 1, false, 5}, ...
         {@velm3, good3, 1, false, 10}, {@velm_matrices, goodm, 4, true, 5}, ...
         {@velm_interp, goodi, 1, true, 2}, {@velm_quadrature, goodq, 1, true, 3}, ...
         {@velm_rule, goodr, 4, true, 2}, {@velm_symmetric, goods, 4, true, 2}, ...
         {@velm_integration, {x, [0 1]}, 1, true, 1}, {@velm_barycentric, {x}, 1, true, 1}, ...
         {@velm_mesh, {[0 0.5 1], [3 3], "lobatto", 0, 0, "none"}, 1, true, 3}}
  [fn, args, nmax, one_call, required] = f{1}{:};
  name = func2str (fn);
  for n = 0:required - 1
    cases(end+1, :) = {fn, args(1:n), 1, [name ":tooFewInputs"]};
  end
  cases(end+1, :) = {fn, [args, {1}], 1, [name ":tooManyInputs"]};
  cases(end+1, :) = {fn, args, nmax + 1, [name ":tooManyOutputs"]};
  % Every scalar input refuses every bad class and empty arrays.
  for k = 1:numel (args)
    if (ischar (args{k}))
      for v = {1, {1}, struct("a", 1), @sin, ["ab"; "cd"], int8(1)}
        cases(end+1, :) = {fn, with(args, k, v{1}), 1, [name ":badType"]};
      end
    elseif (isscalar(args{k}))
      for b = 1:numel (bad_values)
        % An optional value given as [] takes its default.
        if (one_call && k > required && strcmp (bad_ids{b}, "emptyInput"))
          continue;
        end
        cases(end+1, :) = {fn, with(args, k, bad_values{b}), 1, [name ":" bad_ids{b}]};
      end
      if (one_call)
        for v = {[1 1], [1; 1], ones(2, 2)}
          cases(end+1, :) = {fn, with(args, k, v{1}), 1, [name ":notScalar"]};
        end
      end
    else
      for v = {{1}, single(x), int8(x), x > 0, complex(x), sparse(x), num2cell(x), "abcde", ...
               struct("a", x), @sin}
        % Element counts are counts: any real numeric class reads as its values.
        if (strcmp (name, "velm_mesh") && k == 2 && (isnumeric (v{1}) || islogical (v{1})) ...
            && isreal (v{1}) && ! issparse (v{1}))
          continue;
        end
        cases(end+1, :) = {fn, with(args, k, v{1}), 1, [name ":badType"]};
      end
      if (! one_call)
        cases(end+1, :) = {fn, with(args, k, args{k}(1:4)), 1, [name ":shortVector"]};
        cases(end+1, :) = {fn, with(args, k, []), 1, [name ":shortVector"]};
      end
    end
  end
end

% Counts and flags.
for v = {-1, -0.5 - 1, NaN, Inf, -Inf, 2^31, -2^31 - 1, 1e300}
  cases(end+1, :) = {@velm1, with(good1, 1, v{1}), 1, "velm1:badCount"};
  cases(end+1, :) = {@velm3, with(good3, 2, v{1}), 1, "velm3:badCount"};
  cases(end+1, :) = {@velm2, with(good2, 2, v{1}), 1, "velm2:badCount"};
end
for v = {2, -1, 2.5, NaN, Inf, 1e10, int8(-3), uint64(7)}
  cases(end+1, :) = {@velm1, with(good1, 2, v{1}), 1, "velm1:badFlag"};
  cases(end+1, :) = {@velm1, with(good1, 3, v{1}), 1, "velm1:badFlag"};
  cases(end+1, :) = {@velm3, with(good3, 3, v{1}), 1, "velm3:badFlag"};
  cases(end+1, :) = {@velm3, with(good3, 4, v{1}), 1, "velm3:badFlag"};
end
cases(end+1, :) = {@velm1, {101, 0, 0, 0, 0}, 1, "velm1:tooManyNodes"};
cases(end+1, :) = {@velm1, {99, 1, 1, 0, 0}, 1, "velm1:tooManyNodes"};
cases(end+1, :) = {@velm1, {2147483647, 1, 1, 0, 0}, 1, "velm1:tooManyNodes"};
cases(end+1, :) = {@velm3, {0, 100, 1, 0, 1, 3, x, x, x, x}, 1, "velm3:tooManyNodes"};
cases(end+1, :) = {@velm2, {0, 101, 0.5, x, d1}, 1, "velm2:tooManyNodes"};

% velm3: node index for the derivative rows, and the weight kind.
for kind = [1 2]
  for v = {0, 6, -1, 0.5, 6.5, NaN, Inf, -Inf, 2^40}
    cases(end+1, :) = {@velm3, with(with(good3, 6, kind), 5, v{1}), 1, "velm3:badNodeIndex"};
  end
end
for v = {0, 4, -1, 0.5, 3.5 + 1, NaN, Inf, 2^40}
  cases(end+1, :) = {@velm3, with(good3, 6, v{1}), 1, "velm3:badWeightKind"};
end

% Zeros that the Newton search cannot settle.
cases(end+1, :) = {@velm1, {3, 0, 0, -5, -5}, 1, "velm1:noConvergence"};
cases(end+1, :) = {@velm1, {3, 1, 1, -5, -5}, 4, "velm1:noConvergence"};

for v = {-1, -0.5 - 1, NaN, Inf, -Inf, 2^31}
  cases(end+1, :) = {@velm_matrices, with(goodm, 1, v{1}), 1, "velm_matrices:badCount"};
end
for v = {2, -1, NaN, int8(-3)}
  cases(end+1, :) = {@velm_matrices, with(goodm, 2, v{1}), 1, "velm_matrices:badFlag"};
  cases(end+1, :) = {@velm_matrices, with(goodm, 3, v{1}), 1, "velm_matrices:badFlag"};
end
cases(end+1, :) = {@velm_matrices, {4095, 1, 1, 0, 0}, 1, "velm_matrices:tooManyNodes"};
for v = {-1, -1.5, -Inf, Inf, NaN, int8(-1), -5}
  cases(end+1, :) = {@velm_matrices, with(goodm, 4, v{1}), 1, "velm_matrices:badExponent"};
  cases(end+1, :) = {@velm_matrices, with(goodm, 5, v{1}), 1, "velm_matrices:badExponent"};
  cases(end+1, :) = {@velm_quadrature, with(goodq, 2, v{1}), 1, "velm_quadrature:badExponent"};
  cases(end+1, :) = {@velm_quadrature, with(goodq, 3, v{1}), 1, "velm_quadrature:badExponent"};
end
% Quadrature nodes outside [0, 1], where the weight is not defined.
cases(end+1, :) = {@velm_quadrature, {[0 0.5 1.5], 0, 0}, 1, "velm_quadrature:badNodes"};
cases(end+1, :) = {@velm_quadrature, {[-1e-300 0.5], 0, 0}, 1, "velm_quadrature:badNodes"};
% Intervals: two finite values, a < b, with a finite length.
for f = {{@velm_matrices, goodm, 6}, {@velm_quadrature, goodq, 4}, {@velm_rule, goodr, 5}, ...
         {@velm_integration, {x, [0 1]}, 2}}
  [fn, args, k] = f{1}{:};
  for v = {[1 0], [0.5 0.5], [0 Inf], [NaN 1], [-Inf 0], [-1e308 1e308], [0 1 2], 1, zeros(1, 0)}
    cases(end+1, :) = {fn, with(args, k, v{1}), 1, [func2str(fn) ":badInterval"]};
  end
end
% Nodes outside the interval given.
cases(end+1, :) = {@velm_quadrature, {[1 2 3.5], 0, 0, [1 3]}, 1, "velm_quadrature:badNodes"};
cases(end+1, :) = {@velm_integration, {[0.5 2], [1 3]}, 1, "velm_integration:badNodes"};
% Derivative orders, kinds and geometries.
for v = {-1, 1.5, NaN, Inf, -Inf, 2^31}
  cases(end+1, :) = {@velm_interp, with(goodi, 3, v{1}), 1, "velm_interp:badOrder"};
end
for v = {"", "gaus", "radau", "lobatto ", repmat("x", 1, 200)}
  cases(end+1, :) = {@velm_rule, with(goodr, 1, v{1}), 1, "velm_rule:badKind"};
end
for v = {"", "cube", "spheres"}
  cases(end+1, :) = {@velm_symmetric, with(goods, 2, v{1}), 1, "velm_symmetric:badGeometry"};
end
% Meshes: breaks, counts per element, kinds; points outside, records that
% are no mesh.
for v = {[0 1 1], [1 0], 1, [], [0 NaN 1], [0 Inf], [-1e308 1e308]}
  id = "badBreaks";
  if (isequal (v{1}, [-1e308 1e308]))
    id = "badInterval";
  end
  cases(end+1, :) = {@velm_mesh, {v{1}, 3, "lobatto"}, 1, ["velm_mesh:" id]};
end
for v = {[1 2 3], [1; 2; 3; 4], -1, NaN, [2 -1], []}
  cases(end+1, :) = {@velm_mesh, {[0 0.5 1], v{1}, "radau"}, 1, "velm_mesh:badCount"};
end
cases(end+1, :) = {@velm_mesh, {[0 1], 2.5, "lobatto"}, 1, "velm_mesh:badCount"};
cases(end+1, :) = {@velm_mesh, {[0 1], 999, "lobatto"}, 1, "velm_mesh:tooManyNodes"};
cases(end+1, :) = {@velm_rule, {"lobatto", 4095}, 1, "velm_rule:tooManyNodes"};
cases(end+1, :) = {@velm_mesh, {[0 1], 3, "radau", 0, 0, "sphere"}, 1, "velm_mesh:badGeometry"};
cases(end+1, :) = {@velm_mesh, {[0.5 1], 3, "lobatto", 0, 0, "sphere"}, 1, "velm_mesh:badBreaks"};
cases(end+1, :) = {@velm_mesh, {[0 1], 3, "lobatto", 0, 0, "ball"}, 1, "velm_mesh:badGeometry"};
cases(end+1, :) = {@velm_mesh, {[0 0.5; 0.7 1], 3, "lobatto"}, 1, "velm_mesh:notVector"};
for v = {"gauss", "", "radau-right"}
  cases(end+1, :) = {@velm_mesh, {[0 1], 3, v{1}}, 1, "velm_mesh:badKind"};
end
mesh = velm_mesh ([0 0.5 1], 3, "lobatto");
for v = {-0.1, 1.5, NaN, Inf}
  cases(end+1, :) = {@velm_mesh_interp, {mesh, [0.5 v{1}]}, 1, "velm_mesh_interp:badPoints"};
end
cases(end+1, :) = {@velm_mesh_interp, {mesh, 0.5, -1}, 1, "velm_mesh_interp:badOrder"};
bad = mesh;  bad.element(3) = 3;
cases(end+1, :) = {@velm_mesh_interp, {bad, 0.5}, 1, "velm_mesh_interp:badMesh"};
bad = mesh;  bad.x = flipud (bad.x);
cases(end+1, :) = {@velm_mesh_interp, {bad, 0.5}, 1, "velm_mesh_interp:badMesh"};
bad = mesh;  bad.element = bad.element(1:end-1);
cases(end+1, :) = {@velm_mesh_interp, {bad, 0.5}, 1, "velm_mesh_interp:badMesh"};
bad = mesh;  bad.element(2) = 1.5;
cases(end+1, :) = {@velm_mesh_interp, {bad, 0.5}, 1, "velm_mesh_interp:badMesh"};
cases(end+1, :) = {@velm_mesh_interp, {rmfield(mesh, "x"), 0.5}, 1, "velm_mesh_interp:badMesh"};
for field = {"x", "element"}
  bad = mesh;  bad.(field{1}) = sparse (bad.(field{1}));
  try
    velm_mesh_interp (bad, 0.5);
    error ("test:refusals", "a sparse %s was taken", field{1});
  catch err
    assert (strcmp (err.identifier, "velm_mesh_interp:badMesh"), err.identifier);
    assert (! isempty (strfind (err.message, ["its field " field{1} " must be a real double vector"])),
            err.message);
  end
end
cases(end+1, :) = {@velm_mesh_interp, {[mesh mesh], 0.5}, 1, "velm_mesh_interp:badType"};
cases(end+1, :) = {@velm_mesh_interp, {mesh}, 1, "velm_mesh_interp:tooFewInputs"};
cases(end+1, :) = {@velm_mesh_interp, {mesh, 0.5, 1, 2}, 1, "velm_mesh_interp:tooManyInputs"};
cases(end+1, :) = {@velm_rule, {"lobatto", 2147483647}, 1, "velm_rule:tooManyNodes"};
cases(end+1, :) = {@velm_rule, {"lobatto", 2.5}, 1, "velm_rule:badCount"};
cases(end+1, :) = {@velm_rule, {"gauss", -1}, 1, "velm_rule:badCount"};
cases(end+1, :) = {@velm_rule, {"gauss", 3, -1}, 1, "velm_rule:badExponent"};
cases(end+1, :) = {@velm_symmetric, {2147483647, "slab"}, 1, "velm_symmetric:tooManyNodes"};
cases(end+1, :) = {@velm_symmetric, {1.5, "slab"}, 1, "velm_symmetric:badCount"};
cases(end+1, :) = {@velm_symmetric, {3, "slab", -1}, 1, "velm_symmetric:badExponent"};

% Node lists: too many, repeated, not finite, not a vector.
for fn = {@velm_interp, @velm_quadrature, @velm_integration, @velm_barycentric}
  name = func2str (fn{1});
  args = {goodi, goodq, {x, [0 1]}, {x}}{find (strcmp (name, {"velm_interp", ...
          "velm_quadrature", "velm_integration", "velm_barycentric"}))};
  for v = {[0 0.5 0], [0.2 0.2], [0 NaN 1], [0 Inf], [-Inf 1], ...
           [0 0.5; 0.7 1], zeros(2, 2, 2) + reshape(1:8, 2, 2, 2), [-0 0]}
    id = "badNodes";
    if (size (v{1}, 1) > 1 && size (v{1}, 2) > 1 || ndims (v{1}) > 2)
      id = "notVector";
    end
    cases(end+1, :) = {fn{1}, with(args, 1, v{1}), 1, [name ":" id]};
  end
end

for c = 1:rows (cases)
  for nout = unique([0, cases{c, 3}])
    if (nout == 0 && isempty (strfind (cases{c, 4}, ":tooManyOutputs")))
      expect_refusal (cases{c, 4}, cases{c, 1}, cases{c, 2}, 0);
    elseif (nout > 0)
      expect_refusal (cases{c, 4}, cases{c, 1}, cases{c, 2}, nout);
    end
  end
end
printf ("%d refusals checked\n", rows (cases));

% Messages name the argument, what it got and what is allowed, without the
% function name repeated after the host's own prefix.
try
  velm1 (2, 0, 2, 0, 0);
catch err
  assert (strcmp (err.message, "velm1: with_one must be 0 or 1, got 2"), err.message);
end
% The texts are the core's (tests/core/messages_test.cpp); here their
% translation: the host's prefix, positions from 1, and this host's own
% limits and readings.
messages = {@() velm_interp ([0 0.5 0], 1), "velm_interp: nodes must be distinct, got 0 at positions 1 and 3";
            @() velm_quadrature ([0 NaN], 0, 0), "velm_quadrature: nodes must be finite, got NaN at position 2";
            @() velm_rule ("lobatto", 2147483647), "velm_rule: n_interior must be at most 4094, got 2147483647";
            @() velm_rule (["gau" char(0) "ss"], 2), "velm_rule: kind must be 'gauss', 'radau-left', 'radau-right' or 'lobatto', got 'gau?ss'";
            @() velm_matrices ([1 2], 0, 0, 0, 0), "velm_matrices: n_interior must be a single value, got a 1x2 array";
            @() velm1 (5, 0, 0, 1e5, 0), "velm1: the zeros found for alpha = 100000, beta = 0 are not 5 increasing values inside (0, 1): zero 4 is 7.085169300039239e-05; velm1's search is reliable for exponents of moderate size only; velm_matrices finds these zeros for exponents up to 500";
            @() velm_interp (reshape ([0.1 0.5 0.9], 1, 1, 3), 0.5), "velm_interp: nodes must be a vector, got a 1x1x3 array";
            @() velm_quadrature ([0 0.5 2], 0, 0), "velm_quadrature: nodes must lie in [0, 1], got 2 at position 3"};
for m = 1:rows (messages)
  try
    messages{m, 1} ();
    error ("test:refusal", "no refusal for: %s", messages{m, 2});
  catch err
    assert (strcmp (err.message, messages{m, 2}), "got: %s", err.message);
  end
end

% Every integer class is read with its sign: a negative count is refused as
% negative, and a positive one counts as the same double.
[~, ~, ~, x3] = velm1 (3, 0, 0, 0, 0);
for cls = {"int8", "int16", "int32", "int64"}
  try
    velm1 (cast (-2, cls{1}), 0, 0, 0, 0);
    error ("test:refusal", "velm1 accepted %s(-2)", cls{1});
  catch err
    assert (strcmp (err.identifier, "velm1:badCount"), "%s: %s", cls{1}, err.identifier);
    assert (strcmp (err.message, "velm1: n_interior must be a count from 0 to 2147483647, got -2"),
            "%s: %s", cls{1}, err.message);
  end
  try
    velm_matrices (3, 0, 0, cast (-3, cls{1}), 0);
    error ("test:refusal", "velm_matrices accepted alpha = %s(-3)", cls{1});
  catch err
    assert (strcmp (err.message, "velm_matrices: alpha must be finite and greater than -1, got -3"),
            "%s: %s", cls{1}, err.message);
  end
end
for cls = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", "single"}
  [~, ~, ~, y] = velm1 (cast (3, cls{1}), cast (0, cls{1}), 0, cast (0, cls{1}), 0);
  expect_exact (y, x3, ["velm1 with " cls{1} " inputs"]);
end

% Still exact after all that.
[e1, e2, e3, ex] = velm1(3, 1, 1, 1, 1);
expect_exact (ex, x, "nodes after refusals");
expect_exact (e1, d1, "deriv1 after refusals");
expect_exact (velm3(good3{:}), before{1}, "velm3 after refusals");
expect_exact (velm2(good2{:}), before{2}, "velm2 after refusals");
[y, A] = velm_matrices (goodm{:});
expect_exact (y, ym, "velm_matrices after refusals");
expect_exact (A(:), Am(:), "velm_matrices matrix after refusals");
