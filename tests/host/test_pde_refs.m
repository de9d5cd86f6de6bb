% velm_pdepe and velm_pdeval give the core's own bits on the four
% time-dependent problems of tests/python/pde_refs.cpp (the file it writes
% is the argument), point by point and vectorised: the functions below do
% the same arithmetic in the same order as the reference's. The adaptive
% front takes some five million calls point by point, so it runs
% vectorised alone (test_pdepe checks that both ways give the same bits).
function test_pde_refs (file)
  refs = read_refs (file);
  x5 = [0 0.25 0.5 0.75 1];
  cases = {
    "sphere", 2, @(x, t, u, ux) deal(ones(size(u)), ux, -4 * u ./ (1 + u)), ...
      @(x) zeros(size(x)), @(xl, ul, xr, ur, t) deal(0, 1, ur - 1, 0), ...
      x5, [0 0.1 0.2 0.4], 1e-6, 1e-8, 6, "off", {"off", "on"};
    "system", 0, @system_pde, @(x) zeros(2, numel(x)), ...
      @(xl, ul, xr, ur, t) deal([ul(1) - 1; 0], [0; 1], [0; ur(2)], [1; 0]), ...
      [0 0.2 0.5 1], [0 0.5 1], 1e-5, 1e-7, 4, "off", {"off", "on"};
    "front", 0, @(x, t, u, ux) deal(ones(size(u)), 0.01 * ux, -u .* ux), ...
      @(x) double(x < 0.3), @(xl, ul, xr, ur, t) deal(ul - 1, 0, ur, 0), ...
      x5, [0 0.1 0.2 0.4], 1e-6, 1e-8, 6, "on", {"on"};
    "cylinder", 1, @(x, t, u, ux) deal(ones(size(u)), ux, zeros(size(u))), ...
      @(x) ones(size(x)), @(xl, ul, xr, ur, t) deal(0, 1, 2 * ur - 1, 1), ...
      [0 0.5 1], [0 0.05 0.3], 1e-7, 1e-9, 5, "off", {"off", "on"};
  };
  points = [0.1 0.33 0.9];
  for k = 1:rows (cases)
    [name, m, pdefun, icfun, bcfun, xmesh, tspan, rtol, atol, degree, adapt, ways] = cases{k, :};
    for v = ways
      options = odeset ("RelTol", rtol, "AbsTol", atol, "Vectorized", v{1});
      options.Degree = degree;
      options.Adapt = adapt;
      [sol, info] = velm_pdepe (m, pdefun, icfun, bcfun, xmesh, tspan, options);
      [u, ux] = velm_pdeval (info, points, numel (info.t));
      % The core's orders: time by time, break by break, component by
      % component; the nodal values and the evaluations component by component.
      flat = @(a) reshape (permute (a, [2 3 1]), 1, []);
      got = struct ("t", info.t, "u", reshape (permute (sol, [3 2 1]), 1, []), ...
                    "last", reshape (info.values{end}', 1, []), "eval_u", flat (u), ...
                    "eval_ux", flat (ux), "steps", info.stats.nsteps, ...
                    "residuals", info.stats.nresiduals, "jacobians", info.stats.njacobians);
      want = refs.(name);
      for field = fieldnames (want)'
        if (! isequal (got.(field{1}), want.(field{1})))
          error ("test:pde_refs", "%s, Vectorized %s: %s differs from the core's (%d values, %d wanted)",
                 name, v{1}, field{1}, numel (got.(field{1})), numel (want.(field{1})));
        end
      end
    end
    printf ("%s: %d nodes, %d steps, the core's bits\n", name, info.stats.nnodes, info.stats.nsteps);
  end
end

function [c, f, s] = system_pde (x, t, u, ux)
  c = [ones(1, numel (x)); zeros(1, numel (x))];
  f = [0.1 * ux(1, :); ux(2, :)];
  s = [-u(1, :) .* u(2, :); u(1, :) - u(2, :)];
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
