function expect_refusal (id, fn, args, nout)
  % Fails unless fn(args{:}) with nout outputs raises an error with identifier id.
  if (nargin < 4)
    nout = 1;
  end
  out = cell (1, nout);
  try
    if (nout == 0)
      fn (args{:});
    else
      [out{:}] = fn (args{:});
    end
  catch err
    if (! strcmp (err.identifier, id))
      error ("test:refusal", "%s: expected %s, got %s (%s)", func2str (fn), id,
             err.identifier, err.message);
    end
    return;
  end
  error ("test:refusal", "%s with %d inputs: expected %s, but it returned", func2str (fn),
         numel (args), id);
end
