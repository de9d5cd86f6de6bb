% Per-call cost of the host functions, against a module that does no work
% (velm_null, given the same arguments) and against direct, unchecked calls
% of the same routines (velm_probe, the bare module), from the default build:
%
%   octave-cli -H bench/bench_host.m
1;

function t = per_call (fs, reps)
  % Best of fifteen runs of reps calls of each function, taken in turn so that
  % machine noise hits all alike; microseconds per call.
  best = Inf (1, numel (fs));
  for r = 1:15
    for i = 1:numel (fs)
      f = fs{i};
      tic;
      for k = 1:reps
        f ();
      end
      best(i) = min (best(i), toc);
    end
  end
  t = 1e6 * best / reps;
end

build = fullfile (fileparts (fileparts (mfilename ("fullpath"))), "build", "default");
addpath (fullfile (build, "velm"), fullfile (build, "tests", "host", "modules"));
reps = 10000;
printf ("%-30s %9s %9s %9s %8s\n", "call", "velm us", "direct us", "null us", "checks");
cases = {};
for n = [3 20 98]
  [d1, d2, d3, x] = velm1 (n, 1, 1, 1, 1);
  nt = n + 2;
  cases(end+1, :) = {sprintf("velm1(%d,1,1,1,1)", n), ...
                     @() velm1 (n, 1, 1, 1, 1), @() velm_probe (1, n, 1, 1, 1, 1), ...
                     @() velm_null (n, 1, 1, 1, 1)};
  cases(end+1, :) = {sprintf("velm3 kind 1, n_total %d", nt), ...
                     @() velm3 (nt, n, 1, 1, 2, 1, d1, d2, d3, x), ...
                     @() velm_probe (3, n, 1, 1, 2, 1, d1, d2, d3, x), ...
                     @() velm_null (nt, n, 1, 1, 2, 1, d1, d2, d3, x)};
  cases(end+1, :) = {sprintf("velm3 kind 3, n_total %d", nt), ...
                     @() velm3 (nt, n, 1, 1, 1, 3, d1, d2, d3, x), ...
                     @() velm_probe (3, n, 1, 1, 1, 3, d1, d2, d3, x), ...
                     @() velm_null (nt, n, 1, 1, 1, 3, d1, d2, d3, x)};
  cases(end+1, :) = {sprintf("velm2, n_total %d", nt), ...
                     @() velm2 (nt, nt, 0.3, x, d1), @() velm_probe (2, nt, 0.3, x, d1), ...
                     @() velm_null (nt, nt, 0.3, x, d1)};
end
for c = 1:rows (cases)
  r = reps;
  if (strncmp (cases{c, 1}, "velm1(98", 8))
    r = 2000;
  end
  t = per_call (cases(c, 2:4), r);
  printf ("%-30s %9.2f %9.2f %9.2f %7.1f%%\n", cases{c, 1}, t, 100 * (t(1) - t(2)) / t(2));
end

% The one-call functions against their bare modules and against the loops
% they replace.
[d1, d2, d3, x] = velm1 (20, 1, 1, 1, 1);
nt = 22;
t200 = linspace (0, 1, 200)';
function loop_matrices (d1, d2, d3, x)
  [d1, d2, d3, x] = velm1 (20, 1, 1, 1, 1);
  A = zeros (22);
  B = zeros (22);
  for i = 1:22
    A(i, :) = velm3 (22, 20, 1, 1, i, 1, d1, d2, d3, x);
    B(i, :) = velm3 (22, 20, 1, 1, i, 2, d1, d2, d3, x);
  end
  w = velm3 (22, 20, 1, 1, 1, 3, d1, d2, d3, x);
end
function loop_interp (x, d1, t)
  L = zeros (numel (t), numel (x));
  for k = 1:numel (t)
    L(k, :) = velm2 (22, 22, t(k), x, d1);
  end
end
printf ("\n%-36s %9s %9s %8s\n", "call", "checked us", "bare us", "ratio");
one = {"velm_matrices(20,1,1,1,1), 4 outputs", ...
       @() velm_matrices_4 (), @() velm_probe_4 (); ...
       "velm_interp, 22 nodes, 200 points", ...
       @() velm_interp (x, t200), @() velm_probe (5, x, t200); ...
       "velm_quadrature, 22 nodes", ...
       @() velm_quadrature (x, 1, 1), @() velm_probe (6, x, 1, 1); ...
       "velm3 kind 1, n_total 22", ...
       @() velm3 (nt, 20, 1, 1, 2, 1, d1, d2, d3, x), ...
       @() velm_probe (3, 20, 1, 1, 2, 1, d1, d2, d3, x)};
function velm_matrices_4 ()
  [x, A, B, w] = velm_matrices (20, 1, 1, 1, 1);
end
function velm_probe_4 ()
  [x, A, B, w] = velm_probe (4, 20, 1, 1, 1, 1);
end
for c = 1:size (one, 1)
  t = per_call (one(c, 2:3), 20000);
  printf ("%-36s %9.2f %9.2f %8.3f\n", one{c, 1}, t, t(1) / t(2));
end
t = per_call ({@() velm_matrices_4(), @() loop_matrices()}, 500);
printf ("velm_matrices %.1f us, velm1 + 45 velm3 calls %.1f us: %.1f times faster\n", ...
        t, t(2) / t(1));
t = per_call ({@() velm_interp(x, t200), @() loop_interp(x, d1, t200)}, 300);
printf ("velm_interp %.1f us, 200 velm2 calls %.1f us: %.1f times faster\n", t, t(2) / t(1));
