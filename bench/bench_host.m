% Per-call cost of velm1, velm2 and velm3 in the host, against a module that
% does no work (velm_null, given the same arguments) and against direct,
% unchecked calls of the same routines (velm_probe), from the default build:
%
%   octave-cli -H bench/bench_host.m
1;

function t = per_call (fs, reps)
  % Best of seven runs of reps calls of each function, taken in turn so that
  % machine noise hits all alike; microseconds per call.
  best = Inf (1, numel (fs));
  for r = 1:7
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
