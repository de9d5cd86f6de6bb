% Installs the package tarball into a temporary prefix, loads it, and checks
% that every function gives the same bits as the CMake modules over a grid
% of calls, passes the tests in its own help file and has its help beside
% it. Run with the tarball and the CMake module folder as arguments. The
% package compiles with whatever CXXFLAGS the environment holds, so running
% this with FMA-enabling flags checks that the package build keeps
% contraction off.
args = argv ();
[tarball, cmake_modules] = args{end-1:end};
names = {"velm1", "velm2", "velm3", "velm_matrices", "velm_interp", "velm_quadrature", ...
         "velm_rule", "velm_symmetric", "velm_integration", "velm_barycentric", "velm_mesh", ...
         "velm_mesh_interp", "velm_bvp", "velm_bvp_eval", "velm_continuation", "velm_pdepe", "velm_pdeval", "velm_eigbvp"};

function d = info_dir ()
  info = pkg ("list", "velm");
  d = info{1}.dir;
end

function r = grid_of_calls ()
  r = {};
  for n = [0 1 2 3 7 10 25 40 98]
    for f = [0 0; 1 0; 0 1; 1 1]'
      for ab = [0 0; 1 1; 0.5 1.5; -0.5 3.25]'
        [d1, d2, d3, x] = velm1 (n, f(1), f(2), ab(1), ab(2));
        r(end+1:end+4) = {d1, d2, d3, x};
        [y, A, B, w] = velm_matrices (n, f(1), f(2), ab(1), ab(2));
        r(end+1:end+5) = {y, A, B, w, velm_interp(x, [0.3; 0.7; 1.3])};
        if (numel (x) > 0)
          r{end+1} = velm3 (0, n, f(1), f(2), numel (x), 2, d1, d2, d3, x);
          r{end+1} = velm2 (0, numel (x), 0.3, x, d1);
          r{end+1} = velm_quadrature (x, ab(1), ab(2));
          r{end+1} = velm_interp (y, [0.3; 1.3], 2);
        end
      end
    end
  end
  kinds = {"gauss", "radau-left", "radau-right", "lobatto"};
  for n = [0 3 12]
    for k = 1:4
      [x, W, A, B] = velm_rule (kinds{k}, n, 0.5, 1.5, [1 3]);
      r(end+1:end+6) = {x, W, A, B, velm_integration(x, [1 3]), velm_barycentric(x)};
    end
    [x, L, g, W] = velm_symmetric (n, "cylinder");
    r(end+1:end+4) = {x, L, g, W};
  end
  % A boundary-value solve, with its unknown parameter, and its values between the nodes.
  sol = velm_bvp (@(x, y, l) [y(2); -l * y(1)], @(a, b, l) [a(1); b(1); a(2) - 1], ...
                  velm_bvpinit (linspace (0, pi, 6), @(x) [sin(2 * x) / 2; cos(2 * x)], 3.5), ...
                  velm_bvpset ("RelTol", 1e-8));
  [y, yp] = velm_bvp_eval (sol, linspace (0, pi, 11));
  r(end+1:end+3) = {sol, y, yp};
  % A short branch of Bratu's problem through its fold.
  branch = velm_continuation (@(x, y, l) [y(2, :); -l * exp(y(1, :))], @(a, b, l) [a(1); b(1)], ...
                              velm_bvpinit (linspace (0, 1, 5), [0 0], 1), 1, [1 4], ...
                              velm_bvpset ("Vectorized", "on"));
  r(end+1) = {branch};
  % A time-dependent problem, its values between the breaks, and the
  % chords of the values alone.
  [sol, info] = velm_pdepe (0, @(x, t, u, dudx) deal (1, dudx, 0), @(x) sin (pi * x), ...
                            @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), [0 0.5 1], [0 0.1], ...
                            odeset ("RelTol", 1e-6));
  r(end+1:end+4) = {sol, info, velm_pdeval(info, [0.25 0.75]), ...
                    velm_pdeval(0, [0 0.5 1], sol(end, :), 0.3)};
end

addpath (cmake_modules);
expected = grid_of_calls ();
rmpath (cmake_modules);
clear (names{:});

prefix = tempname ();
mkdir (prefix);
list = fullfile (prefix, "octave_packages");
pkg ("prefix", prefix, prefix);
pkg ("local_list", list);
unwind_protect
  printf ("CXXFLAGS=%s\n", getenv ("CXXFLAGS"));
  pkg ("install", "-local", tarball);
  pkg ("load", "velm");
  for name = names
    where = which (name{1});
    assert (strcmp (where(end-3:end), ".mex"), "%s resolves to %s", name{1}, where);
    text = evalc (["help " name{1}]);
    assert (! isempty (strfind (text, "See also")), "no help for %s: %s", name{1}, text);
    [passed, total] = test (name{1});
    assert (total > 0 && passed == total, "test %s: %d of %d passed", name{1}, passed, total);
  end
  % The functions in plain code come with the package, with their help.
  for name = {"velm_bvpinit", "velm_bvpset"}
    where = which (name{1});
    assert (strncmp (where, info_dir (), numel (info_dir ())), "%s resolves to %s", name{1}, where);
    assert (! isempty (strfind (evalc (["help " name{1}]), "See also")), "no help for %s", name{1});
    [passed, total] = test (name{1});
    assert (total > 0 && passed == total, "test %s: %d of %d passed", name{1}, passed, total);
  end
  got = grid_of_calls ();
  differ = find (! cellfun (@isequaln, got, expected));
  if (! isempty (differ))
    error ("test:package", "%d of %d results differ from the CMake modules, the first is %d",
           numel (differ), numel (got), differ(1));
  end
  printf ("%d results equal the CMake modules'\n", numel (got));
  % The guide and the examples come with the package, and the examples run
  % from where they are installed.
  info = pkg ("list", "velm");
  docs = fullfile (info{1}.dir, "doc");
  assert (exist (fullfile (docs, "collocation.md"), "file") == 2, "no guide under %s", docs);
  here = pwd ();
  unwind_protect
    cd (fullfile (docs, "examples"));
    evalc ("danckwerts");
    evalc ("pellets");
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
  % Octave's own runner finds the tests too (it reports, it does not fail).
  pkg ("test", "velm");
  printf ("installed and loaded from %s\n", fileparts (which ("velm1")));
  pkg ("unload", "velm");
  pkg ("uninstall", "-local", "velm");
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmdir (prefix, "s");
end_unwind_protect
