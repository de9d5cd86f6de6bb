% help prints each function's text, and each help file alone explains that
% its compiled module is missing.
names = {"velm1", "velm2", "velm3", "velm_matrices", "velm_interp", "velm_quadrature", ...
         "velm_rule", "velm_symmetric", "velm_integration", "velm_barycentric", "velm_mesh", ...
         "velm_mesh_interp", "velm_bvp", "velm_bvp_eval", "velm_continuation", "velm_pdepe", "velm_pdeval", "velm_eigbvp"};
% The functions in plain code have help of the same form.
plain = {"velm_bvpinit", "velm_bvpset"};
for name = [names, plain]
  text = evalc(["help " name{1}]);
  assert (! isempty(strfind(text, [upper(name{1}) "  "])), "help %s: %s", name{1}, text);
  for must = {"See also", "Example"}
    assert (! isempty(strfind(text, must{1})), "help %s lacks %s", name{1}, must{1});
  end
end
% lookfor finds every function by the word its first help line carries.
found = evalc ("lookfor collocation");
for name = [names, plain]
  assert (! isempty (regexp (found, ["(^|\\n)" name{1} "\\s"], "once")), ...
          "lookfor collocation misses %s:\n%s", name{1}, found);
end
% The output order is the first thing velm1's help says after the call.
text = evalc ("help velm1");
lines = strsplit (strtrim (text), "\n");
assert (any (! cellfun (@isempty, strfind (lines(1:8), "FOURTH output"))), "velm1 help: %s", text);

% Without the module beside it, each help file's body raises a clear error
% under its own identifier.
dir = tempname ();
mkdir (dir);
here = fileparts (which ("velm1"));
for name = names
  copyfile (fullfile (here, [name{1} ".m"]), dir);
end
old = path ();
unwind_protect
  rmpath (here);
  addpath (dir);
  for name = names
    clear (name{1});
    try
      feval (name{1}, 1, 0, 0, 0, 0);
      error ("test:help", "%s.m alone did not raise an error", name{1});
    catch err
      assert (strcmp (err.identifier, [name{1} ":noModule"]), err.identifier);
      assert (strncmp (err.message, [name{1} ": "], numel (name{1}) + 2), err.message);
    end
  end
unwind_protect_cleanup
  path (old);
  confirm_recursive_rmdir (false, "local");
  rmdir (dir, "s");
end_unwind_protect

% The defaults the help and velm_bvpset's listing quote are the core's: the
% value an option's line gives as "(default V)", "(V)", "V (default)" or
% "{V}", or the option it defers to when the core leaves the value empty.
d = velm_probe (13);
listing = evalc ("velm_bvpset ()");
quoted = {
  "velm_bvp", "bvp", {"RelTol", "AbsTol", "NMax", "Verbose"};
  "velm_bvpset", "bvp", {"RelTol", "AbsTol", "NMax", "Verbose"};
  listing, "bvp", {"RelTol", "AbsTol", "NMax", "Verbose"};
  "velm_pdepe", "pdepe", {"RelTol", "MaxOrder", "Degree", "MaxNodes"};
  "velm_continuation", "continuation", {"MaxPoints"};
};
for q = quoted'
  [where, solver, options] = q{:};
  text = where;
  if (! any (where == "\n"))
    text = evalc (["help " where]);
  end
  for name = options
    % The option's line and those that continue it, indented further.
    line = regexp (text, ["\\n\\s*" name{1} "\\s[^\\n]*(\\n {12,}[^\\n]*)*"], "match", "once");
    said = regexp (line, "(?:\\((?:default )?|\\{)([-+0-9.eE]+|RelTol)[)}]|([-+0-9.eE]+) \\(default\\)", ...
                   "tokens", "once");
    assert (! isempty (said), "%s quotes no default of %s: '%s'", solver, name{1}, line);
    said = [said{:}];
    core = d.(solver).(name{1});
    if (isempty (core))
      assert (strcmp (said, "RelTol"), "%s: the default of %s is RelTol, the help says %s", ...
              solver, name{1}, said);
    else
      assert (str2double (said) == core, "%s: the default of %s is %g, the help says %s", ...
              solver, name{1}, core, said);
    end
  end
end
