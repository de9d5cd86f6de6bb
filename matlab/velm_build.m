function outdir = velm_build (outdir)
  % VELM_BUILD  Compile velm's collocation functions with the host's own mex command.
  %
  %   velm_build ()         builds into build/mex at the top of the source tree
  %   velm_build (outdir)   builds into outdir
  %
  %   Builds every function listed in sources.txt (velm_rule,
  %   velm_symmetric, velm_interp, velm_mesh and the rest), compiling the
  %   shared sources once into outdir/objects. Works in GNU
  %   Octave (mex is mkoctfile --mex) and is written for MATLAB with a
  %   supported C++20 compiler. Each module is placed beside its help file,
  %   so that help velm1 works after addpath (outdir). Returns outdir.
  %
  %   The compiler settings come from sources.txt: C++20, and no
  %   floating-point contraction (a*b+c fused into one operation), which
  %   changes the last bit of some results.
  %
  %   Example:
  %     addpath (velm_build ());
  %     [x, A, B, w] = velm_matrices (3, 1, 1, 1, 1);
  %
  %   See also: velm_matrices, velm1.
  here = fileparts (mfilename ('fullpath'));
  root = fileparts (here);
  if (nargin < 1)
    outdir = fullfile (root, 'build', 'mex');
  end
  if (~ exist (outdir, 'dir'))
    mkdir (outdir);
  end

  list = fileread (fullfile (root, 'sources.txt'));
  core = regexp (list, '^(?:core|solvers|mex) +(\S+)', 'tokens', 'lineanchors');
  core = cellfun (@(t) fullfile (root, t{1}), core, 'UniformOutput', false);
  modules = regexp (list, '^module +(\S+)', 'tokens', 'lineanchors');
  mfiles = regexp (list, '^mfile +(\S+)', 'tokens', 'lineanchors');
  gnu = regexp (list, '^flags gnu +([^\r\n]*)', 'tokens', 'lineanchors');
  msvc = regexp (list, '^flags msvc +([^\r\n]*)', 'tokens', 'lineanchors');
  in_octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  % LAPACK and BLAS: Octave's own, or MATLAB's with 64-bit integers; -D
  % settings are for the compiler, the rest for the linker.
  if (in_octave)
    libs = regexp (list, '^libs gnu +([^\r\n]*)', 'tokens', 'lineanchors');
  else
    libs = regexp (list, '^libs matlab +([^\r\n]*)', 'tokens', 'lineanchors');
  end
  libs = strsplit (strtrim (libs{1}{1}));
  defines = libs(strncmp (libs, '-D', 2));
  libs = libs(~ strncmp (libs, '-D', 2));
  include = {['-I' fullfile(root, 'include')], ['-I' here]};

  if (in_octave)
    % mkoctfile takes its flags from the environment; restore them after.
    old = getenv ('CXXFLAGS');
    restore = onCleanup (@() setenv ('CXXFLAGS', old));
    setenv ('CXXFLAGS', [mkoctfile('-p', 'CXXFLAGS') ' ' gnu{1}{1}]);
  elseif (ispc ())
    flags = {['COMPFLAGS=$COMPFLAGS ' msvc{1}{1}]};
  else
    flags = {['CXXFLAGS=$CXXFLAGS ' gnu{1}{1}]};
  end

  % The core and the marshalling are compiled once, then linked into every
  % module.
  objdir = fullfile (outdir, 'objects');
  if (~ exist (objdir, 'dir'))
    mkdir (objdir);
  end
  objects = cell (size (core));
  for k = 1:numel (core)
    [~, base] = fileparts (core{k});
    if (in_octave)
      objects{k} = fullfile (objdir, [base '.o']);
      mex (include{:}, '-c', core{k}, '-o', objects{k});
    else
      if (ispc ())
        objects{k} = fullfile (objdir, [base '.obj']);
      else
        objects{k} = fullfile (objdir, [base '.o']);
      end
      mex (include{:}, defines{:}, flags{:}, '-c', '-outdir', objdir, core{k});
    end
  end

  for m = 1:numel (modules)
    name = modules{m}{1};
    sources = [{fullfile(here, [name '.cpp'])}, objects];
    if (in_octave)
      mex (include{:}, '-o', fullfile (outdir, [name '.mex']), sources{:}, libs{:});
    else
      mex (include{:}, defines{:}, flags{:}, '-outdir', outdir, '-output', name, sources{:}, libs{:});
    end
    copyfile (fullfile (here, [name '.m']), outdir);
  end
  % The functions in plain code go beside the modules.
  for m = 1:numel (mfiles)
    copyfile (fullfile (here, [mfiles{m}{1} '.m']), outdir);
  end
end
