function post_install (desc)
  % Octave puts compiled modules in an architecture folder and .m files in
  % another; `help velm1` only reads velm1.m beside velm1.mex, so each help
  % file moves next to its module.
  found = glob (fullfile (desc.archprefix, '*', 'velm1.mex'));
  if (isempty (found))
    error ('velm:install', 'velm: built modules not found under %s', desc.archprefix);
  end
  archdir = fileparts (found{1});
  modules = glob (fullfile (archdir, '*.mex'));
  for k = 1:numel (modules)
    [~, name] = fileparts (modules{k});
    from = fullfile (desc.dir, [name '.m']);
    if (exist (from, 'file'))
      [ok, msg] = movefile (from, archdir);
      if (~ok)
        error ('velm:install', 'velm: could not move %s: %s', from, msg);
      end
    end
  end
end
