% Installs the package tarball into a temporary prefix, loads it, and checks
% the three functions and their help. Run with the tarball as argument.
tarball = argv (){end};
prefix = tempname ();
mkdir (prefix);
list = fullfile (prefix, "octave_packages");
pkg ("prefix", prefix, prefix);
pkg ("local_list", list);
unwind_protect
  pkg ("install", "-local", tarball);
  pkg ("load", "velm");
  [d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
  assert (isequal (x, [0; 0.17267316464601143; 0.5; 0.8273268353539885; 1]));
  assert (isequal (velm3 (5, 3, 1, 1, 1, 3, d1, d2, d3, x),
                   [0; 0.23333333333333334; 0.5333333333333334; 0.2333333333333333; 0]));
  assert (isequal (velm2 (2, 2, 0.25, [0; 1], [-1; 1]), [0.75; 0.25]));
  try
    velm1 (2, 0, 2, 0, 0);
    error ("test:package", "bad flag accepted");
  catch err
    assert (strcmp (err.identifier, "velm1:badFlag"), err.identifier);
  end
  for name = {"velm1", "velm2", "velm3"}
    where = which (name{1});
    assert (strcmp (where(end-3:end), ".mex"), "%s resolves to %s", name{1}, where);
    text = evalc (["help " name{1}]);
    assert (! isempty (strfind (text, "See also")), "no help for %s: %s", name{1}, text);
  end
  printf ("installed and loaded from %s\n", fileparts (which ("velm1")));
  pkg ("unload", "velm");
  pkg ("uninstall", "-local", "velm");
unwind_protect_cleanup
  confirm_recursive_rmdir (false, "local");
  rmdir (prefix, "s");
end_unwind_protect
