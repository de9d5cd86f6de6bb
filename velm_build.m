function outdir = velm_build (outdir)
  % VELM_BUILD  Compile velm's functions with the host's own mex command.
  %
  %   velm_build ()         builds into build/mex beside this file
  %   velm_build (outdir)   builds into outdir
  %
  %   Builds every function listed in sources.txt: velm_matrices,
  %   velm_interp, velm_quadrature, velm1, velm2 and velm3. Works in GNU
  %   Octave (mex is mkoctfile --mex) and is written for MATLAB with a
  %   supported C++17 compiler. Each module is placed beside its help file,
  %   so that help velm1 works after addpath (outdir). Returns outdir.
  %
  %   Floating-point contraction (a*b+c fused into one operation) is turned
  %   off: -ffp-contract=off with gcc and clang, /fp:precise with MSVC. It
  %   changes the last bit of some results.
  %
  %   Example:
  %     addpath (velm_build ());
  %     [x, A, B, w] = velm_matrices (3, 1, 1, 1, 1);
  %
  %   See also: velm_matrices, velm1.
  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1)
    outdir = fullfile (root, 'build', 'mex');
  end
  if (~ exist (outdir, 'dir'))
    mkdir (outdir);
  end

  list = fileread (fullfile (root, 'sources.txt'));
  core = regexp (list, '^(?:core|mex) +(\S+)', 'tokens', 'lineanchors');
  core = cellfun (@(t) fullfile (root, t{1}), core, 'UniformOutput', false);
  modules = regexp (list, '^module +(\S+) +(\S+)', 'tokens', 'lineanchors');
  in_octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  include = ['-I' root];

  if (in_octave)
    % mkoctfile takes its flags from the environment; restore them after.
    old = getenv ('CXXFLAGS');
    restore = onCleanup (@() setenv ('CXXFLAGS', old));
    setenv ('CXXFLAGS', [mkoctfile('-p', 'CXXFLAGS') ' -std=c++20 -ffp-contract=off']);
  elseif (ispc ())
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  else
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
  end

  for m = 1:numel (modules)
    name = modules{m}{1};
    dir = modules{m}{2};
    sources = [{fullfile(root, dir, [name '.cpp'])}, core];
    if (in_octave)
      mex (include, '-o', fullfile (outdir, [name '.mex']), sources{:});
    else
      mex (include, flags{:}, '-outdir', outdir, '-output', name, sources{:});
    end
    copyfile (fullfile (root, dir, [name '.m']), outdir);
  end
end
