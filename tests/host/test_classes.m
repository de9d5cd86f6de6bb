% Every numeric class is read as its own value: a signed class keeps its
% sign, an unsigned one its full range, single its fraction. Each row gives
% n_interior in one class, and what velm1 and velm_matrices must make of it.
[~, ~, ~, x3] = velm1 (3, 0, 0, 0, 0);
y3 = velm_matrices (3, 0, 0, 0, 0);
cases = {
  % value                  identifier        message part
  int8(-3),                "badCount",       "got -3"
  uint8(200),              "tooManyNodes",   "got 200 + 0 + 0 = 200"
  int16(-300),             "badCount",       "got -300"
  uint16(60000),           "tooManyNodes",   "got 60000 + 0 + 0 = 60000"
  int32(-5),               "badCount",       "got -5"
  uint32(3e9),             "badCount",       "got 3000000000"
  int64(-2^40),            "badCount",       "got -1099511627776"
  uint64(2^40),            "badCount",       "got 1099511627776"
  single(-1.5 - 2^-20),    "badCount",       "got -1.50000095"
  int8(3),                 "",               ""
  uint8(3),                "",               ""
  int16(3),                "",               ""
  uint16(3),               "",               ""
  int32(3),                "",               ""
  uint32(3),               "",               ""
  int64(3),                "",               ""
  uint64(3),               "",               ""
  single(3.75),            "",               ""
};
for f = {@velm1, @velm_matrices}
  fn = f{1};
  name = func2str (fn);
  for k = 1:rows (cases)
    [v, id, part] = cases{k, :};
    % Only the row functions have fixed storage; velm_matrices sizes its own.
    if (strcmp (name, "velm_matrices") && strcmp (id, "tooManyNodes"))
      continue;
    end
    what = sprintf ("%s (%s (%s))", name, class (v), num2str (double (v)));
    if (isempty (id))
      out = cell (1, 4);
      [out{:}] = fn (v, 0, 0, 0, 0);
      if (strcmp (name, "velm_matrices"))
        assert (isequal (out{1}, y3), [what ": not the three-node set"]);
      else
        assert (isequal (out{4}, x3), [what ": not the three-node set"]);
      end
    else
      try
        fn (v, 0, 0, 0, 0);
        error ("test:accepted", "%s was accepted", what);
      catch err
        assert (strcmp (err.identifier, [name ":" id]), "%s: %s", what, err.identifier);
        assert (! isempty (strfind (err.message, part)), "%s: %s", what, err.message);
      end
    end
  end
end
% A flag of each class: logical true and int8(1) are 1; uint8(255) is no flag.
[~, ~, ~, y] = velm1 (2, true, int8(1), 0, 0);
assert (numel (y) == 4 && y(1) == 0 && y(end) == 1);
try
  velm1 (2, uint8(255), 0, 0, 0);
  error ("test:accepted", "uint8(255) taken as a flag");
catch err
  assert (strcmp (err.identifier, "velm1:badFlag") && ! isempty (strfind (err.message, "got 255")));
end
printf ("%d classes read as their values\n", rows (cases));
