% velm_bvp gives the core's own bits on the four boundary-value problems of
% tests/python/bvp_refs.cpp (the file it writes is the argument), point by
% point and vectorized: the functions below do the same arithmetic in the
% same order as the reference's.
function test_bvp_refs (file)
  refs = read_refs (file);
  q = @(x, y) [y(2, :); 1.5 * y(1, :) .* y(1, :)];
  ep = 1e-3;
  cases = {
    "quadratic", q, @(a, b) [a(1) - 4; b(1) - 1], [0 0.25 0.5 0.75 1], ...
      [4 2.5 1.8 1.3 1; -8 -4 -2 -1.5 -1], [], [], 1e-10;
    "layer", @(x, y) [y(2, :); -y(2, :) / ep], @(a, b) [a(1); b(1) - 1], [0 0.25 0.5 0.75 1], ...
      [0 1 1 1 1; 0 0 0 0 0], [], [], 1e-8;
    "eigenvalue", @(x, y, p) [y(2, :); -p * p * y(1, :)], @(a, b, p) [a(1); b(1); a(2) - p], ...
      [0 0.25 0.5 0.75 1], [0 0.7 1 0.7 0; 3 2 0 -2 -3], 3, [], 1e-9;
    "sphere", @(x, y) [y(2, :); 25 * y(1, :)], @(a, b) [a(2); b(1) - 1], [0 0.5 1], ...
      [1 1 1; 0 0 0], [], [0 0; 0 -2], 1e-9;
  };
  for k = 1:rows (cases)
    [name, f, g, x, y, p, S, tol] = cases{k, :};
    init = struct ("x", x, "y", y);
    if (! isempty (p))
      init.parameters = p;
    end
    for v = {"off", "on"}
      sol = velm_bvp (f, g, init, velm_bvpset ("RelTol", tol, "AbsTol", tol, "NMax", 100000, ...
                                               "SingularTerm", S, "Vectorized", v{1}));
      want = refs.(name);
      got = struct ("x", sol.x, "y", reshape (sol.y', 1, []), "yp", reshape (sol.yp', 1, []), ...
                    "error", sol.error');
      if (! isempty (p))
        got.p = sol.parameters;
      end
      for field = fieldnames (got)'
        if (! isequal (got.(field{1}), want.(field{1})))
          error ("test:bvp_refs", "%s, Vectorized %s: %s differs from the core's (%d values, %d wanted)",
                 name, v{1}, field{1}, numel (got.(field{1})), numel (want.(field{1})));
        end
      end
    end
    printf ("%s: %d nodes, the core's bits\n", name, numel (sol.x));
  end
end

function refs = read_refs (file)
  % "name field v1 v2 ..." per line, as %.17g text.
  refs = struct ();
  text = fileread (file);
  for line = strsplit (strtrim (text), "\n")
    words = strsplit (strtrim (line{1}), " ");
    refs.(words{1}).(words{2}) = str2double (words(3:end));
  end
end
