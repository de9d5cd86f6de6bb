function outdir = velm_build (outdir)
  % VELM_BUILD  Compile velm1, velm2 and velm3 with the host's own mex command.
  %
  %   velm_build ()         builds into build/mex beside this file
  %   velm_build (outdir)   builds into outdir
  %
  %   Works in GNU Octave (mex is mkoctfile --mex) and in MATLAB with a
  %   supported C++ compiler. Each module is placed beside its help file, so
  %   that `help velm1` works after addpath (outdir). Returns outdir.
  %
  %   Example:
  %     addpath (velm_build ());
  %     [d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
  %
  %   See also: velm1, velm2, velm3.
  root = fileparts (mfilename ("fullpath"));
  if (nargin < 1)
    outdir = fullfile (root, "build", "mex");
  end
  if (! exist (outdir, "dir"))
    mkdir (outdir);
  end

  core = {fullfile("nodes", "jacobi_nodes.cpp"), fullfile("interp", "lagrange_weights.cpp"), ...
          fullfile("weights", "collocation_weights.cpp"), fullfile("hostbind", "marshal.cpp")};
  modules = {"velm1", "nodes"; "velm2", "interp"; "velm3", "weights"};
  in_octave = exist ("OCTAVE_VERSION", "builtin") != 0;

  for m = 1:rows (modules)
    [name, dir] = modules{m, :};
    sources = [{fullfile(root, dir, [name ".cpp"])}, fullfile(root, core)];
    % Results are reproduced to the last bit only without contraction of
    % a*b+c into fused operations, so that is switched off.
    if (in_octave)
      old = getenv ("CXXFLAGS");
      setenv ("CXXFLAGS", [mkoctfile("-p", "CXXFLAGS") " -std=c++20 -ffp-contract=off"]);
      unwind_protect
        mex (["-I" root], "-o", fullfile (outdir, [name ".mex"]), sources{:});
      unwind_protect_cleanup
        setenv ("CXXFLAGS", old);
      end_unwind_protect
    else
      flags = {"CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off", ...
               "COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise"};
      mex (["-I" root], flags{:}, "-outdir", outdir, "-output", name, sources{:});
    end
    copyfile (fullfile (root, dir, [name ".m"]), outdir);
  end
end
