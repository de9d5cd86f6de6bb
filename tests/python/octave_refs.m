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
% The toolkit, in the order refs.cpp writes it.
kinds = {"gauss", "radau-left", "radau-right", "lobatto"};
for n = [0 1 3 10 40]
  for k = 1:4
    for ab = [0 0; 1 1; 0.5 1.5; -0.5 3.25]'
      for iv = [0 1; 1 3]'
        [x, W, D1, D2] = velm_rule (kinds{k}, n, ab(1), ab(2), iv');
        results = {x, W, D1, D2};
        pts = [iv(1) + 0.3 * (iv(2) - iv(1)); iv(2) + 0.5; x(1:min(end, 1))];
        for order = 1:3
          results{end+1} = velm_interp (x, pts, order);
        end
        results{end+1} = velm_integration (x, iv');
        results{end+1} = velm_barycentric (x);
        for r = 1:numel (results)
          put (results{r});
        end
      end
    end
  end
end
geometries = {"slab", "cylinder", "sphere"};
for n = [0 1 5 20]
  for g = 1:3
    for alpha = [0 1]
      [x, L, gr, W] = velm_symmetric (n, geometries{g}, alpha);
      put (x); put (L); put (gr); put (W);
    end
  end
end
% Meshes, in the order refs.cpp writes them; elements counted from 0 there.
kinds = {"lobatto", "radau"};
counts = {3, [1 4 2]};
for k = 1:2
  for c = 1:2
    for ab = [0 0; 0.5 1.5]'
      M = velm_mesh ([0 0.1 0.35 1], counts{c}, kinds{k}, ab(1), ab(2));
      % (+ 0: the dense forms carry no -0, as scipy's do not)
      put (M.x); put (M.element - 1); put (full (M.D1) + 0); put (full (M.D2) + 0); put (M.W);
      put (full (M.J) + 0);
      put (full (velm_mesh_interp (M, [0 0.05 0.1 0.6 1], 1)) + 0);
    end
  end
end
% Bodies on meshes, with their Laplacian and surface row.
for g = {"slab", "sphere"}
  M = velm_mesh ([0 0.4 0.9 1], [3 2 4], "lobatto", 0, 0, g{1});
  put (M.x); put (M.element - 1); put (full (M.D1) + 0); put (full (M.D2) + 0); put (M.W);
  put (full (M.J) + 0); put (full (M.L) + 0); put (M.g);
  put (full (velm_mesh_interp (M, [0 0.05 0.1 0.6 1], 1)) + 0);
end
