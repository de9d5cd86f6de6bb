% Bad inputs are refused with their identifiers, the host survives, and the
% modules give the same exact results afterwards.

[d1, d2, d3, x] = velm1(3, 1, 1, 1, 1);
good1 = {3, 1, 1, 1, 1};
good2 = {5, 5, 0.3, x, d1};
good3 = {5, 3, 1, 1, 2, 1, d1, d2, d3, x};
before = {velm3(good3{:}), velm2(good2{:})};

with = @(args, k, v) [args(1:k-1), {v}, args(k+1:end)];
bad_values = {{}, "2", {2}, struct("a", 2), @sin, 2i, sparse(2), [], zeros(0, 3), ...
              single([]), inputParser()};
bad_ids = [repmat({"badType"}, 1, 7), repmat({"emptyInput"}, 1, 3), {"badType"}];

cases = {};  % {function, args, nargout, identifier}
% Numbers of inputs and outputs.
for f = {{@velm1, good1, 4}, {@velm2, good2, 1}, {@velm3, good3, 1}}
  [fn, args, nmax] = f{1}{:};
  name = func2str (fn);
  for n = 0:numel (args) - 1
    cases(end+1, :) = {fn, args(1:n), 1, [name ":tooFewInputs"]};
  end
  cases(end+1, :) = {fn, [args, {1}], 1, [name ":tooManyInputs"]};
  cases(end+1, :) = {fn, args, nmax + 1, [name ":tooManyOutputs"]};
  % Every scalar input refuses every bad class and empty arrays.
  for k = 1:numel (args)
    if (isscalar(args{k}))
      for b = 1:numel (bad_values)
        cases(end+1, :) = {fn, with(args, k, bad_values{b}), 1, [name ":" bad_ids{b}]};
      end
    else
      for v = {{1}, single(x), int8(x), x > 0, complex(x), sparse(x), num2cell(x), "abcde"}
        cases(end+1, :) = {fn, with(args, k, v{1}), 1, [name ":badType"]};
      end
      cases(end+1, :) = {fn, with(args, k, args{k}(1:4)), 1, [name ":shortVector"]};
      cases(end+1, :) = {fn, with(args, k, []), 1, [name ":shortVector"]};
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

for c = 1:rows (cases)
  for nout = unique([0, cases{c, 3}])
    if (nout == 0 && ! any(strcmp(cases{c, 4}(7:end), {"tooManyOutputs"})))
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

% Still exact after all that.
[e1, e2, e3, ex] = velm1(3, 1, 1, 1, 1);
expect_exact (ex, x, "nodes after refusals");
expect_exact (e1, d1, "deriv1 after refusals");
expect_exact (velm3(good3{:}), before{1}, "velm3 after refusals");
expect_exact (velm2(good2{:}), before{2}, "velm2 after refusals");
