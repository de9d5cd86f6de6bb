function expect_exact (got, expected, what)
  % Fails unless got is a real double column of the expected size whose
  % values equal expected exactly (NaN matching NaN).
  expected = expected(:);
  if (! (isa (got, "double") && isreal (got) && isequal (size (got), size (expected))))
    error ("test:mismatch", "%s: got a %s of size %s, expected a %d x 1 double column",
           what, class (got), mat2str (size (got)), numel (expected));
  end
  if (! isequaln (got, expected))
    error ("test:mismatch", "%s:\n  got      %s\n  expected %s", what,
           mat2str (got', 17), mat2str (expected', 17));
  end
end
