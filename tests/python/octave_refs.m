% Writes the results of the Octave functions for every call of the grid
% (grid.txt, named by `grid`) to the file named by `out` (or the last
% command-line argument), to be compared bit for bit with the core's
% (refs.cpp). Each result is its element count followed by its values in
% column order.
if (~ exist ('out', 'var'))
  args = argv ();
  out = args{end};
end
fid = fopen (out, 'wb');
cleanup = onCleanup (@() fclose (fid));
put = @(v) fwrite (fid, [numel(v); v(:)], 'double');
lines = strsplit (fileread (grid), "\n");
for k = 1:numel (lines)
  w = strsplit (strtrim (lines{k}), ' ');
  if (isempty (w{1}) || w{1}(1) == '#')
    continue;
  end
  num = @(j) str2double (w{j});
  switch (w{1})
    case 'set'
      n = num (2);  wz = num (3);  wo = num (4);  a = num (5);  b = num (6);
      [x, A, B, wt] = velm_matrices (n, wz, wo, a, b);
      pts = [0.3; 0.7; 1.3; NaN; x(1:min(end, 1))];
      results = {x, A, B, wt, velm_interp(x, pts)};
      if (numel (x) > 0)
        results{end+1} = velm_quadrature (x, a, b);
        if (a - wo > -1 && b - wz > -1)
          results{end+1} = velm_quadrature (x, a - wo, b - wz);
        end
      end
    case 'rule'
      iv = [num(6) num(7)];
      [x, W, D1, D2] = velm_rule (w{2}, num (3), num (4), num (5), iv);
      results = {x, W, D1, D2};
      pts = [iv(1) + 0.3 * (iv(2) - iv(1)); iv(2) + 0.5; x(1:min(end, 1))];
      for order = 1:3
        results{end+1} = velm_interp (x, pts, order);
      end
      results{end+1} = velm_integration (x, iv);
      results{end+1} = velm_barycentric (x);
    case 'symmetric'
      [x, L, gr, W] = velm_symmetric (num (2), w{3}, num (4));
      results = {x, L, gr, W};
    case 'mesh'
      breaks = str2double (strsplit (w{6}, ','));
      counts = str2double (strsplit (w{7}, ','));
      M = velm_mesh (breaks, counts, w{2}, num (3), num (4), w{5});
      % (+ 0: the dense forms carry no -0, as scipy's do not)
      results = {M.x, M.element - 1, full(M.D1) + 0, full(M.D2) + 0, M.W, full(M.J) + 0};
      if (! strcmp (w{5}, 'none'))
        results(end+1:end+2) = {full(M.L) + 0, M.g};
      end
      results{end+1} = full (velm_mesh_interp (M, [0 0.05 0.1 0.6 1], 1)) + 0;
    otherwise
      error ('octave_refs: unknown call %s', w{1});
  end
  for r = 1:numel (results)
    put (results{r});
  end
end
