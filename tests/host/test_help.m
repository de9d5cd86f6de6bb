% help prints each function's text, and the help file alone explains that
% the compiled module is missing.
for name = {"velm1", "velm2", "velm3"}
  text = evalc(["help " name{1}]);
  assert (! isempty(strfind(text, [upper(name{1}) "  "])), "help %s: %s", name{1}, text);
  for must = {"See also", "Example", "Gauss", "Radau"}
    assert (! isempty(strfind(text, must{1})), "help %s lacks %s", name{1}, must{1});
  end
end

% Without the module beside it, the help file's body raises a clear error.
dir = tempname ();
mkdir (dir);
here = fileparts (which ("velm1"));
copyfile (fullfile (here, "velm1.m"), dir);
old = path ();
unwind_protect
  rmpath (here);
  addpath (dir);
  clear velm1
  try
    velm1 (1, 0, 0, 0, 0);
    error ("test:help", "velm1.m alone did not raise an error");
  catch err
    assert (strcmp (err.identifier, "velm1:noModule"), err.identifier);
  end
unwind_protect_cleanup
  path (old);
  confirm_recursive_rmdir (false, "local");
  rmdir (dir, "s");
end_unwind_protect
