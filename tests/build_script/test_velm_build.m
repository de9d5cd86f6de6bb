% velm_build compiles the modules with the host's mex command; the result
% gives the same bits as the CMake build and has its help beside it.
args = argv ();
[root, cmake_modules] = args{end-1:end};
addpath (root);
outdir = tempname ();
unwind_protect
  assert (strcmp (velm_build (outdir), outdir));
  names = {"velm1", "velm2", "velm3", "velm_matrices", "velm_interp", "velm_quadrature", ...
           "velm_rule", "velm_symmetric", "velm_integration", "velm_barycentric", "velm_mesh", ...
           "velm_mesh_interp", "velm_bvp", "velm_bvp_eval", "velm_continuation", "velm_pdepe", "velm_pdeval"};
  for name = names
    assert (isfile (fullfile (outdir, [name{1} ".mex"])), "%s.mex missing", name{1});
    assert (isfile (fullfile (outdir, [name{1} ".m"])), "%s.m missing", name{1});
  end
  for name = {"velm_bvpinit", "velm_bvpset"}
    assert (isfile (fullfile (outdir, [name{1} ".m"])), "%s.m missing", name{1});
  end

  % A grid of calls through both builds, compared bit for bit.
  results = cell (1, 2);
  dirs = {outdir, cmake_modules};
  for b = 1:2
    addpath (dirs{b});
    clear (names{:});
    assert (strcmp (fileparts (which ("velm1")), dirs{b}));
    r = {};
    for n = [0 1 3 10 40 98]
      for f = [0 0; 1 0; 0 1; 1 1]'
        [d1, d2, d3, x] = velm1 (n, f(1), f(2), 0.5, 1.5);
        r(end+1:end+4) = {d1, d2, d3, x};
        nt = numel (x);
        if (nt > 0)
          r{end+1} = velm3 (0, n, f(1), f(2), nt, 2, d1, d2, d3, x);
          r{end+1} = velm3 (0, n, f(1), f(2), 1, 3, d1, d2, d3, x);
          r{end+1} = velm2 (0, nt, 0.3, x, d1);
        end
        [y, A, B, w] = velm_matrices (n, f(1), f(2), 0.5, 1.5);
        r(end+1:end+5) = {y, A, B, w, velm_interp(x, [0.3; 0.7])};
        if (nt > 0)
          r{end+1} = velm_quadrature (x, 0.5, 1.5);
        end
      end
    end
    for k = {"gauss", "radau-left", "lobatto"}
      [x, W, A, B] = velm_rule (k{1}, 7, 0.5, 1.5, [1 3]);
      [u, L, g, Wv] = velm_symmetric (7, "sphere");
      M = velm_mesh ([0 0.4 1], 5, "lobatto");
      r(end+1:end+13) = {x, W, A, B, velm_interp(x, [1.5 2.5], 2), velm_integration(x, [1 3]), ...
                         velm_barycentric(x), u, L, g, Wv, M, velm_mesh_interp(M, [0.2 0.4], 1)};
    end
    sol = velm_bvp (@(x, y) [y(2, :); -abs(y(1, :))], @(a, b) [a(1); b(1) + 2], ...
                    velm_bvpinit (linspace (0, 4, 5), [1 0]), velm_bvpset ("RelTol", 1e-6));
    r(end+1:end+2) = {sol, velm_bvp_eval(sol, [0.5 1.5 3.25])};
    r(end+1) = {velm_continuation(@(x, y, l) [y(2, :); -l * exp(y(1, :))], ...
                                  @(a, b, l) [a(1); b(1)], velm_bvpinit ([0 0.5 1], [0 0], 1), ...
                                  1, [1 4], velm_bvpset ("Vectorized", "on"))};
    [sol, info] = velm_pdepe (2, @(x, t, u, dudx) deal (1, dudx, 0), @(x) 1 - x.^2, ...
                              @(xl, ul, xr, ur, t) deal ([], [], ur, 0), [0 0.5 1], [0 0.05]);
    r(end+1:end+3) = {sol, info, velm_pdeval(info, [0.1 0.6])};
    results{b} = r;
    assert (! isempty (strfind (evalc ("help velm1"), "See also")));
    rmpath (dirs{b});
  end
  assert (isequaln (results{1}, results{2}), "velm_build and CMake builds differ");
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  if (exist (outdir, "dir"))
    rmdir (outdir, "s");
  end
end_unwind_protect
