% A result depends only on the call's own inputs, not on what earlier calls
% left in the module storage: interleave sizes, flags and functions.
rand ("seed", 7);
setups = {};
for n = [0 1 2 5 17 40 98]
  for f = [0 0; 0 1; 1 0; 1 1]'
    setups{end+1} = {n, f(1), f(2), 0.5 * (n == 5) + (n == 40) * 3, 1 - (n == 17) * 0.75};
  end
end

% First pass in order, from freshly loaded modules.
clear velm1 velm2 velm3
ref = cell (size (setups));
for s = 1:numel (setups)
  sp = setups{s};
  [d1, d2, d3, x] = velm1(sp{:});
  nt = numel (x);
  ref{s} = {d1, d2, d3, x, velm3(0, sp{1:3}, max(nt, 1), 2, d1, d2, d3, x), ...
            velm3(0, sp{1:3}, 1, 3, d1, d2, d3, x), velm2(0, nt, 0.37, x, d1)};
end

% Then shuffled and repeated, largest sets mixed with the smallest.
order = [numel(setups):-1:1, randperm(numel(setups)), randperm(numel(setups))];
for s = order
  sp = setups{s};
  [d1, d2, d3, x] = velm1(sp{:});
  nt = numel (x);
  got = {d1, d2, d3, x, velm3(0, sp{1:3}, max(nt, 1), 2, d1, d2, d3, x), ...
         velm3(0, sp{1:3}, 1, 3, d1, d2, d3, x), velm2(0, nt, 0.37, x, d1)};
  for k = 1:numel (got)
    expect_exact (got{k}, ref{s}{k}, sprintf("setup %d output %d", s, k));
  end
end
