% Writes the results of the Octave functions over a grid of calls to the
% file named by `out` (or the last command-line argument), to be compared
% bit for bit with the core's (refs.cpp). Each result is its element count followed by
% its values in column order.
if (~ exist ('out', 'var'))
  args = argv ();
  out = args{end};
end
fid = fopen (out, 'wb');
cleanup = onCleanup (@() fclose (fid));
put = @(v) fwrite (fid, [numel(v); v(:)], 'double');
for n = [0 1 2 3 7 10 25 40 98]
  for f = [0 0; 1 0; 0 1; 1 1]'
    for ab = [0 0; 1 1; 0.5 1.5; -0.5 3.25]'
      [x, A, B, w] = velm_matrices (n, f(1), f(2), ab(1), ab(2));
      pts = [0.3; 0.7; 1.3; NaN; x(1:min(end, 1))];
      results = {x, A, B, w, velm_interp(x, pts)};
      if (numel (x) > 0)
        results{end+1} = velm_quadrature (x, ab(1), ab(2));
        rule = [ab(1) - f(2), ab(2) - f(1)];
        if (all (rule > -1))
          results{end+1} = velm_quadrature (x, rule(1), rule(2));
        end
      end
      for k = 1:numel (results)
        put (results{k});
      end
    end
  end
end
