function soak (seed, count, replay)
  % SOAK  Random calls of every host function, valid and invalid mixed.
  %
  %   soak (seed, count)    count rounds, seeds seed, seed + 1, ...: a round calls each
  %                         function once, but the solvers only in every few rounds
  %   soak (seed, 1, true)  replay the single call seeded by seed
  %
  % A call of velm_bvp costs about four of a node-set function, one of
  % velm_continuation a dozen, one of velm_pdepe forty: they take part in
  % every 2nd, 8th and 24th round, so that each function gets a like share
  % of the time. Of the solutions, one in four is solved again (every one
  % in a replay).
  % Every call must either return the requested outputs, real double arrays
  % (velm_mesh: a struct of them, velm_mesh_interp: a sparse matrix; velm_bvp:
  % a solution, checked for its consistency and solved again to the same
  % bits; velm_bvp_eval: velm_mesh_interp's values on the solution's mesh;
  % velm_continuation: a branch of consistent points, followed again to the
  % same bits; velm_pdepe: a solution consistent with its info, integrated
  % again to the same bits; velm_pdeval: the nodal values at the nodes, the
  % chords of the values form) whose
  % shapes and values equal the core routines' bit for bit (through the
  % velm_probe module), or raise an error whose identifier starts with the
  % function's name. Valid calls must succeed and invalid ones must be
  % refused. A fixed set of calls must give the same bits before and after.
  if (nargin < 3)
    replay = false;
  end
  known = known_calls ();
  fns = {@velm1, @velm2, @velm3, @velm_matrices, @velm_interp, @velm_quadrature, ...
         @velm_rule, @velm_symmetric, @velm_integration, @velm_barycentric, @velm_mesh, ...
         @velm_mesh_interp, @velm_bvp, @velm_bvp_eval, @velm_continuation, @velm_pdepe, ...
         @velm_pdeval};
  nf = numel (fns);
  every = ones (1, nf);
  every([13 15 16]) = [2 8 24];
  % A short solve is a result, not an error; its warning would only fill the log.
  warning ("off", "velm_bvp:notConverged", "local");
  warning ("off", "velm_continuation:stoppedEarly", "local");
  warning ("off", "velm_pdepe:failed", "local");
  refused = 0;
  made = 0;
  for i = 1:(count * nf)
    s = seed + i - 1;
    if (replay)
      s = seed;
    end
    rand ("twister", s);
    f = 1 + mod (s - 1, nf);   % from the seed alone, so that a replay calls the same function
    r = floor ((s - 1) / nf);   % the round
    if (! replay && mod (r, every(f)) != 0)
      continue;
    end
    twice = replay || mod (floor (r / every(f)), 4) == 0;
    [args, nout, changed] = random_call(f);
    try
      outcome = check_call(fns{f}, f, args, nout, changed, twice);
    catch err
      printf ("FAILED: seed %d, %s with %d outputs:\n", s, func2str (fns{f}), nout);
      describe (args);
      printf ("replay: soak (%d, 1, true)\n", s);
      rethrow (err);
    end
    refused += outcome;
    made += 1;
    if (replay)
      break;
    end
  end
  again = known_calls ();
  assert (isequaln (known, again), "known calls changed during the soak");
  printf ("soak: %d calls, %d refused, %d returned\n", made, refused, made - refused);
end

function r = known_calls ()
  [d1, d2, d3, x] = velm1(3, 1, 1, 1, 1);
  [e1, e2, e3, y] = velm1(40, 0, 1, 0.5, -0.5);
  r = {d1, d2, d3, x, e1, y, velm3(5, 3, 1, 1, 2, 1, d1, d2, d3, x), ...
       velm3(0, 40, 0, 1, 7, 2, e1, e2, e3, y), velm3(0, 40, 0, 1, 1, 3, e1, e2, e3, y), ...
       velm2(5, 5, 0.3, x, d1), velm2(0, 41, 0.77, y, e1), velm_interp(y, [0.1 0.2]), ...
       velm_quadrature(y, 0.5, -0.5)};
  [r{end+1:end+4}] = velm_matrices (40, 0, 1, 0.5, -0.5);
end

% --- random arguments ------------------------------------------------------

function v = pick (c)
  v = c{1 + floor(rand() * numel(c))};
end

function x = special_value ()
  x = pick({0, -0, 1, -1, 2, 0.5, -0.5, 2.9, -1.5, NaN, Inf, -Inf, 1e300, -1e300, ...
             realmin, 5e-324, 2^31, -2^31, 2^31 - 1, -2^31 - 1, 2^53, 100, 101, 99, 98, 3});
end

function a = random_array ()
  % Any class, shape and values, sizes 0 to 105.
  shapes = {[0 0], [1 1], [1 1], [1 1], [0 3], [3 0], [1 0], [1 randi(105)], ...
            [randi(105) 1], [randi(11) randi(11)]};
  sz = pick (shapes);
  n = prod (sz);
  vals = zeros (sz);
  for k = 1:n
    if (rand () < 0.5)
      vals(k) = special_value ();
    else
      vals(k) = (rand () - 0.3) * 10 ^ (4 * rand () - 1);
    end
  end
  kind = randi (17);
  switch (kind)
    case 1, a = single (vals);
    case 2, a = int8 (vals);
    case 3, a = uint8 (vals);
    case 4, a = int16 (vals);
    case 5, a = uint16 (vals);
    case 6, a = int32 (vals);
    case 7, a = uint32 (vals);
    case 8, a = int64 (vals);
    case 9, a = uint64 (vals);
    case 10, a = vals != 0;
    case 11, a = char (32 + mod (fix (abs (vals(isfinite (vals)))), 90));
    case 12, a = num2cell (vals);
    case 13, a = struct ("v", vals);
    case 14, a = pick({@sin, @(t) t + 1});
    case 15, a = complex (vals, 1);
    case 16, a = sparse (double (vals(:, 1:min (end, 3))));
    otherwise, a = vals;
  end
end

function [args, nout, changed] = random_call(f)
  % Mostly calls built around a valid node set, with some inputs replaced.
  if (f >= 13)
    [args, nout, changed] = random_bvp_call (f);
    return;
  end
  n = pick({0, 1, 2, 3, randi(20), randi(100) - 1});
  wz = rand () < 0.5;
  wo = rand () < 0.5;
  if (n + wz + wo > 100)
    n = 98;
  end
  ab = {(rand() - 0.1) * 5, (rand() - 0.1) * 5};
  [d1, d2, d3, x] = velm1(n, wz, wo, ab{:});
  nt = n + wz + wo;
  switch (f)
    case 1
      args = {n + 0.9 * rand() * (rand() < 0.3), wz, wo, ab{:}};
      nmax = 4;
    case 2
      point = pick({rand(), (rand() - 0.3) * 2, NaN, Inf});
      if (nt > 0 && rand () < 0.3)
        point = x(randi (nt));
      end
      args = {rand() * 100, nt, point, x, d1};
      nmax = 1;
    case 3
      args = {nt, n, wz, wo, randi(max(nt, 1)) + 0.5 * rand(), randi(3), d1, d2, d3, x};
      nmax = 1;
    case 4
      args = {n, wz, wo, ab{:}};
      nmax = 4;
    case 5
      points = (rand (randi (4) - 1, randi (60) - 1) - 0.2) * 1.5;
      if (rand () < 0.2 && numel (points) > 0)
        points(randi (numel (points))) = pick ({NaN, Inf, -Inf});
      end
      args = {x', points};
      nmax = 1;
    case 6
      args = {x', ab{:}};
      nmax = 1;
    case 7
      kind = pick ({"gauss", "radau-left", "Radau-Right", "lobatto"});
      iv = pick ({[0 1], [1 3], [-2e-3 5e-3], [1e6 1e6 + 1]});
      m = min (n, 98);
      if (rand () < 0.02)
        % One node past the limit of a dense set, ends included.
        m = 4097 - [0 1 1 2](strcmpi (kind, {"gauss", "radau-left", "radau-right", "lobatto"}));
      end
      args = {kind, m, ab{:}, iv}(1:randi([2 5]));
      nmax = 4;
    case 8
      m = min (n, 99);
      if (rand () < 0.02)
        m = 4096;   % one node past the limit
      end
      args = {m, pick({"slab", "cylinder", "SPHERE"}), ab{1}}(1:randi([2 3]));
      nmax = 4;
    case 9
      args = {x', [0 1]}(1:randi([1 2]));
      nmax = 1;
    case 10
      args = {x'};
      nmax = 1;
    case 11
      breaks = cumsum ([rand() - 0.5, 0.01 + rand(1, randi(6))]);
      counts = pick ({randi(8) - 1, randi(8, 1, numel(breaks) - 1) - 1});
      if (rand () < 0.03)
        counts = 999;   % elements of 1001 nodes: one past the limit
      end
      args = {breaks, counts, pick({"lobatto", "radau", "Radau"}), ab{:}}(1:randi([3 5]));
      nmax = 1;
    case 12
      M = velm_mesh (cumsum ([0, 0.01 + rand(1, randi(5))]), randi (6) - 1, ...
                     pick ({"lobatto", "radau"}));
      points = M.x(1) + (M.x(end) - M.x(1)) * rand (randi (3) - 1, randi (20) - 1);
      if (rand () < 0.3 && numel (points) > 0)
        points(randi (numel (points))) = pick ({M.x(randi(numel(M.x))), M.x(end)});
      end
      args = {M, points, randi(4) - 1}(1:randi([2 3]));
      nmax = 1;
  end
  generated = numel (args);
  mutations = pick({0, 0, 1, 1, 2, 3});
  for m = 1:mutations
    k = randi (numel (args));
    if (rand () < 0.6)
      args{k} = random_array();
    else
      args{k} = special_value();
    end
  end
  if (rand () < 0.15)
    % Drop or add inputs: 0 to 11 in all.
    total = randi (12) - 1;
    if (total <= numel (args))
      args = args(1:total);
    else
      args(end+1:total) = {1};
    end
  end
  nout = pick({0, 1, 1, nmax, nmax, randi(6) - 1});
  changed = mutations > 0 || numel (args) != generated;
end

% --- the oracle --------------------------------------------------------------

function ok = scalar_ok (a)
  ok = (isnumeric (a) || islogical (a)) && isreal (a) && ! issparse (a) && ! isempty (a);
end

function [ok, v] = count_ok(a, lo, hi)
  % A count: its first element, truncated toward zero, in lo .. hi.
  v = double (a(1));
  ok = v > -2^31 - 1 && v < 2^31 && fix (v) >= lo && fix (v) <= hi;
  v = fix (v);
end

function ok = vector_ok (a, n)
  ok = isa (a, "double") && isreal (a) && ! issparse (a) && numel (a) >= n;
end

function ok = node_set_ok (x, n, wz)
  z = x(wz + 1:wz + n);
  ok = all (isfinite (z) & z > 0 & z < 1) && all (diff (z) > 0);
end

function ok = node_list_ok (a)
  % Finite, distinct values in a vector (or an empty array).
  ok = (isempty (a) || (ndims (a) == 2 && any (size (a) == 1))) ...
       && all (isfinite (a(:))) && numel (unique (a(:))) == numel (a);
end

function ok = exponent_ok (a)
  ok = isfinite (double (a)) && double (a) > -1;
end

function [valid, expected] = oracle(f, args, nout, changed)
  % Whether the call is valid, and if so the expected outputs; valid is []
  % when it is not known (and expected then empty).
  if (f >= 13)
    valid = ifelse_value (changed, [], nout <= [1 2 1 2 2](f - 12));
    expected = {};
    return;
  end
  if (f >= 7)
    [valid, expected] = toolkit_oracle (f, args, nout);
    return;
  end
  nin = [5 5 10 5 2 3](f);
  nopt = [0 0 0 1 1 1](f);   % inputs that may be left out at the end
  nmax = [4 1 1 4 1 1](f);
  valid = false;
  expected = {};
  if (numel (args) < nin || numel (args) > nin + nopt || nout > nmax)
    return;
  end
  if (numel (args) > nin)
    % velm_matrices and velm_quadrature: an interval, which only [0 1] (as
    % if not given) can pass here; velm_interp: a derivative order.
    extra = args{end};
    if (f == 5)
      if (! (scalar_ok (extra) && numel (extra) == 1))
        return;
      end
      order = double (extra);
      if (! (isfinite (order) && order >= 0 && order == fix (order) && order < 2^31))
        return;
      end
    elseif (! (isa (extra, "double") && isreal (extra) && ! issparse (extra) ...
               && isequal (extra(:)', [0 1])))
      return;
    end
    args = args(1:nin);
  end
  scalars = {1:5, 1:3, 1:6, 1:5, [], 2:3}{f};
  for k = scalars
    if (! scalar_ok(args{k}) || (f >= 4 && numel (args{k}) != 1))
      return;
    end
  end
  for k = setdiff (1:nin, scalars)
    if (! (isa(args{k}, "double") && isreal(args{k}) && ! issparse(args{k})))
      return;
    end
  end
  v = cellfun (@(a) double (a(1)), args(scalars));
  switch (f)
    case 1
      [ok1, n] = count_ok(args{1}, 0, Inf);
      [ok2, wz] = count_ok(args{2}, 0, 1);
      [ok3, wo] = count_ok(args{3}, 0, 1);
      if (! (ok1 && ok2 && ok3) || n + wz + wo > 100)
        return;
      end
      nt = n + wz + wo;
      out = cell (1, 5);
      [out{:}] = velm_probe(1, n, wz, wo, v(4), v(5));
      if (out{5} > 0 || ! node_set_ok (out{4}, n, wz))
        return;   % the search did not settle or did not give a node set: refused
      end
      expected = out(1:max (nout, 1));
    case 2
      [ok, nt] = count_ok(args{2}, 0, 100);
      if (! ok || ! vector_ok(args{4}, nt) || ! vector_ok(args{5}, nt))
        return;
      end
      expected = {velm_probe(2, nt, v(3), args{4}(1:nt), args{5}(1:nt))};
    case 3
      [ok1, n] = count_ok(args{2}, 0, Inf);
      [ok2, wz] = count_ok(args{3}, 0, 1);
      [ok3, wo] = count_ok(args{4}, 0, 1);
      [ok4, kind] = count_ok(args{6}, 1, 3);
      if (! (ok1 && ok2 && ok3 && ok4) || n + wz + wo > 100)
        return;
      end
      nt = n + wz + wo;
      idx = 0;
      if (kind != 3 && nt > 0)
        [ok5, idx] = count_ok(args{5}, 1, nt);
        if (! ok5)
          return;
        end
      end
      for k = 7:10
        if (! vector_ok(args{k}, nt))
          return;
        end
      end
      vs = cellfun (@(a) a(1:nt)(:), args(7:10), "uniformoutput", false);
      expected = {velm_probe(3, n, wz, wo, idx, kind, vs{:})};
    case 4
      [ok1, n] = count_ok(args{1}, 0, Inf);
      [ok2, wz] = count_ok(args{2}, 0, 1);
      [ok3, wo] = count_ok(args{3}, 0, 1);
      if (! (ok1 && ok2 && ok3) || n + wz + wo > 4096 || ! exponent_ok (v(4)) ...
          || ! exponent_ok (v(5)))
        return;
      end
      out = cell (1, 5);
      [out{:}] = velm_probe(4, n, wz, wo, v(4), v(5));
      if (out{5} != 0)
        return;   % the core refused: no node set
      end
      expected = out(1:max (nout, 1));
    case 5
      if (! node_list_ok (args{1}))
        return;
      end
      if (exist ("order", "var"))
        expected = {velm_probe(5, args{1}, args{2}, order)};
      else
        expected = {velm_probe(5, args{1}, args{2})};
      end
    case 6
      if (! node_list_ok (args{1}) || ! exponent_ok (v(1)) || ! exponent_ok (v(2)))
        return;
      end
      [W, code] = velm_probe(6, args{1}, v(1), v(2));
      if (code != 0)
        return;   % the core refused: the Gauss rule is no node set
      end
      expected = {W};
  end
  valid = true;
end

% --- the toolkit's functions (7 to 12) ---------------------------------------
% Each input is read as the module reads it: its class and shape first,
% then its value; the core entries (through velm_probe) decide the rest.

function ok = numeric_ok (a)
  % A real numeric or logical array of any class, not sparse.
  ok = (isnumeric (a) || islogical (a)) && isreal (a) && ! issparse (a);
end

function [ok, v] = value_in (args, k, fallback)
  % A single value, of any numeric class. An optional one (with a fallback)
  % takes the fallback when it is left out or given as [].
  v = fallback;
  if (k > numel (args))
    ok = ! isempty (fallback);
    return;
  end
  a = args{k};
  ok = numeric_ok (a) && (numel (a) == 1 || (isempty (a) && ! isempty (fallback)));
  if (ok && numel (a) == 1)
    v = double (a);
  end
end

function ok = whole_ok (v, limit)
  % A count that must be an integer, 0 to limit.
  ok = v > -2^31 - 1 && v < 2^31 && fix (v) == v && v >= 0 && v <= limit;
end

function ok = text_ok (a)
  % A string: a row of characters, or an empty char array.
  ok = ischar (a) && (isempty (a) || (ndims (a) == 2 && rows (a) == 1));
end

function code = name_code (a, names)
  % The position of the name a spells (any case) from 0, or [].
  code = [];
  if (text_ok (a))
    code = find (strcmpi (a, names)) - 1;
  end
end

function ok = double_ok (a)
  % A real double array, not sparse, of any shape.
  ok = isa (a, "double") && isreal (a) && ! issparse (a);
end

function ok = list_ok (a)
  % A real double vector, or an empty double array.
  ok = double_ok (a) && (isempty (a) || (ndims (a) == 2 && any (size (a) == 1)));
end

function [ok, iv] = interval_in (args, k)
  % [0 1] when left out; given, exactly two doubles (their values are the
  % core's to check).
  iv = [0 1];
  ok = true;
  if (k <= numel (args))
    ok = double_ok (args{k}) && numel (args{k}) == 2;
    if (ok)
      iv = double (args{k}(:)');
    end
  end
end

function S = csr_sparse (r)
  % The host's sparse matrix of compressed rows from velm_probe.
  if (isempty (r.values))
    S = sparse (r.rows, r.cols);
    return;
  end
  i = repelem ((1:r.rows)', diff (r.row_ptr(:)));
  S = sparse (i, r.col + 1, r.values, r.rows, r.cols);
end

function [valid, expected] = toolkit_oracle (f, args, nout)
  % The numbers of inputs and outputs, each input as the module reads it,
  % then the core's verdict and results. A set of dense outputs holds at
  % most 4096 nodes, its ends included.
  nin = {[2 5], [2 3], [1 2], [1 1], [3 6], [2 3]}{f - 6};
  nmax = [4 4 1 1 1 1](f - 6);
  valid = false;
  expected = {};
  if (numel (args) < nin(1) || numel (args) > nin(2) || nout > nmax)
    return;
  end
  switch (f)
    case 7
      kind = name_code (args{1}, {"gauss", "radau-left", "radau-right", "lobatto"});
      if (isempty (kind))
        return;
      end
      [ok1, n] = value_in (args, 2, []);
      [ok2, alpha] = value_in (args, 3, 0);
      [ok3, beta] = value_in (args, 4, 0);
      [ok4, iv] = interval_in (args, 5);
      if (! (ok1 && ok2 && ok3 && ok4 && whole_ok (n, 4096 - [0 1 1 2](kind + 1))))
        return;
      end
      out = cell (1, 5);
      [out{:}] = velm_probe (7, kind, n, alpha, beta, iv(1), iv(2));
    case 8
      [ok1, n] = value_in (args, 1, []);
      geometry = name_code (args{2}, {"slab", "cylinder", "sphere"}) + 1;
      [ok2, alpha] = value_in (args, 3, 0);
      if (! (ok1 && ok2 && ! isempty (geometry) && whole_ok (n, 4095)))
        return;
      end
      out = cell (1, 5);
      [out{:}] = velm_probe (8, n, geometry, alpha);
    case 9
      [ok, iv] = interval_in (args, 2);
      if (! (ok && list_ok (args{1})))
        return;
      end
      out = cell (1, 2);
      [out{:}] = velm_probe (9, args{1}, iv(1), iv(2));
    case 10
      if (! list_ok (args{1}))
        return;
      end
      out = cell (1, 2);
      [out{:}] = velm_probe (10, args{1});
    case 11
      [valid, expected] = mesh_oracle (args);
      return;
    case 12
      [valid, expected] = mesh_interp_oracle (args);
      return;
  end
  if (out{end} != 0)
    return;   % the core refused
  end
  expected = out(1:max (nout, 1));
  valid = true;
end

function [valid, expected] = mesh_oracle (args)
  % velm_mesh (breaks, n_interior, kind, alpha, beta, geometry): the struct.
  valid = false;
  expected = {};
  breaks = args{1};
  counts = args{2};
  kind = name_code (args{3}, {"lobatto", "radau"});
  [ok1, alpha] = value_in (args, 4, 0);
  [ok2, beta] = value_in (args, 5, 0);
  geometry = 0;
  if (numel (args) >= 6)
    geometry = name_code (args{6}, {"none", "slab", "cylinder", "sphere"});
  end
  if (! (list_ok (breaks) && numeric_ok (counts) && ok1 && ok2 && ! isempty (kind) ...
         && ! isempty (geometry)))
    return;
  end
  if (! (isempty (counts) || (ndims (counts) == 2 && any (size (counts) == 1))))
    return;
  end
  % One count, or one per element; each an integer from 0 to 998, so that
  % an element holds at most 1000 nodes with its ends.
  counts = double (counts(:));
  elements = numel (breaks) - 1;
  if (! ((numel (counts) == 1 || numel (counts) == elements) ...
         && all (counts > -2^31 - 1 & counts < 2^31 & fix (counts) == counts & counts >= 0 ...
                 & counts <= 998)))
    return;
  end
  [r, code] = velm_probe (11, breaks(:), counts, kind, alpha, beta, geometry, 1000);
  if (code != 0)
    return;   % the core refused
  end
  if (numel (counts) == 1)
    counts = repmat (counts, elements, 1);
  end
  names = {"none", "slab", "cylinder", "sphere"};
  M = struct ("x", r.x, "element", r.element + 1, "D1", csr_sparse (r.D1), ...
              "D2", csr_sparse (r.D2), "W", r.W, "J", csr_sparse (r.J), ...
              "breaks", double (breaks(:)), "kind", {{"lobatto", "radau"}{kind + 1}}, ...
              "n_interior", counts, "alpha", alpha, "beta", beta, ...
              "geometry", names{geometry + 1}, "L", zeros (0, 0), "g", zeros (0, 0));
  if (geometry != 0)
    M.L = csr_sparse (r.L);
    M.g = r.g';
  end
  expected = {M};
  valid = true;
end

function [valid, expected] = mesh_interp_oracle (args)
  % velm_mesh_interp (M, points, order): the mesh rebuilt from its fields.
  valid = false;
  expected = {};
  M = args{1};
  if (! (isstruct (M) && numel (M) == 1))
    return;
  end
  for name = {"x", "element", "breaks", "n_interior", "alpha", "beta"}
    if (! (isfield (M, name{1}) && list_ok (M.(name{1}))))
      return;
    end
  end
  if (! (isfield (M, "kind") && ischar (M.kind) && isfield (M, "geometry") ...
         && ischar (M.geometry)))
    return;
  end
  kind = name_code (M.kind, {"lobatto", "radau"});
  geometry = name_code (M.geometry, {"none", "slab", "cylinder", "sphere"});
  if (! (text_ok (M.kind) && text_ok (M.geometry)))
    valid = [];   % a char matrix: read as the host lays it out
    return;
  end
  [ok, order] = value_in (args, 3, 0);
  if (! (ok && order >= 0 && order < 2^31 && order == fix (order) && double_ok (args{2}) ...
         && ! isempty (kind) && ! isempty (geometry) && numel (M.alpha) == 1 ...
         && numel (M.beta) == 1))
    return;
  end
  [r, code] = velm_probe (12, M.breaks, M.n_interior, kind, M.alpha, M.beta, geometry, M.x, ...
                          M.element, args{2}, order);
  if (code != 0)
    return;   % the core refused
  end
  expected = {csr_sparse(r)};
  valid = true;
end

function same_output (o, e, what)
  % o is e: the same class, sparsity, size and values, bit for bit.
  if (! (strcmp (class (o), class (e)) && isreal (o) && issparse (o) == issparse (e)
         && isequal (size (o), size (e))))
    error ("soak:badShape", "%s is a %s%s of size %s, expected a %s%s of size %s", what,
           ifelse_text (issparse (o), "sparse "), class (o), mat2str (size (o)),
           ifelse_text (issparse (e), "sparse "), class (e), mat2str (size (e)));
  end
  if (! isequaln (o, e))
    error ("soak:badValue", "%s differs from the routine's result", what);
  end
end

function t = ifelse_text (c, text)
  t = "";
  if (c)
    t = text;
  end
end

function same_mesh (o, e)
  % The mesh struct: its fields in order, each as the core made it.
  names = fieldnames (e);
  if (! isequal (fieldnames (o), names))
    error ("soak:badShape", "velm_mesh returned the fields %s", strjoin (fieldnames (o)', ", "));
  end
  for k = 1:numel (names)
    same_output (o.(names{k}), e.(names{k}), ["M." names{k}]);
  end
end

function refused = check_call (fn, f, args, nout, changed, twice)
  if (f >= 13)
    [valid, expected] = oracle (f, args, nout, changed);
  else
    [valid, expected] = oracle (f, args, nout);
  end
  out = cell (1, max (nout, 1));
  try
    if (nout == 0)
      fn(args{:});
      out{1} = ans;
    else
      [out{:}] = fn(args{:});
    end
  catch err
    prefix = [func2str(fn) ":"];
    % A callback replaced by another function raises that function's error
    % (Octave gives some of them no identifier).
    own = any (f == [13 15 16]) && changed && any (strcmp (err.identifier, {"", "Octave:invalid-fun-call", ...
                                     "Octave:undefined-function", "Octave:index-out-of-bounds", ...
                                     "Octave:nonconformant-args", "Octave:bad-input-all-nan"}));
    if (! strncmp (err.identifier, prefix, numel (prefix)) && ! own)
      error ("soak:badError", "error identifier '%s' (%s)", err.identifier, err.message);
    end
    if (isequal (valid, true))
      error ("soak:refusedValid", "a valid call was refused: %s (%s)", err.identifier,
             err.message);
    end
    refused = 1;
    return;
  end
  if (isequal (valid, false))
    error ("soak:acceptedInvalid", "an invalid call returned");
  end
  if (f >= 13)
    check_bvp (fn, f, args, out, changed, twice);
    refused = 0;
    return;
  end
  for k = 1:numel (out)
    o = out{k};
    if (f == 11)
      if (! (isstruct (o) && all (isfield (o, {"x", "element", "D1", "D2", "W", "J"})) ...
             && issparse (o.D1) && issparse (o.J) && numel (o.W) == numel (o.x)))
        error ("soak:badShape", "velm_mesh returned no mesh");
      end
      if (! isempty (expected))
        same_mesh (o, expected{k});
      end
      continue;
    elseif (f == 12)
      if (! (issparse (o) && isreal (o) && columns (o) == numel (args{1}.x) ...
             && (isempty (valid) || rows (o) == numel (args{2}))))
        error ("soak:badShape", "velm_mesh_interp returned no sparse matrix of the points");
      end
      if (! isempty (expected))
        same_output (o, expected{k}, "the interpolation matrix");
      end
      continue;
    end
    if (isempty (expected))
      % Validity unknown and no result to compare: any real double arrays will do.
      if (! (isa(o, "double") && isreal(o) && ! issparse(o)))
        error ("soak:badShape", "output %d is a %s", k, class (o));
      end
      continue;
    end
    same_output (o, expected{k}, sprintf ("output %d", k));
    if (f >= 7 && ! changed && any (isnan (o(:))))
      error ("soak:badValue", "output %d holds NaN", k);
    end
  end
  refused = 0;
end

function describe (args)
  for k = 1:numel (args)
    a = args{k};
    if ((isnumeric (a) || islogical (a)) && numel (a) <= 12)
      printf ("  input %d: %s %s = %s\n", k, class (a), mat2str (size (a)),
              mat2str (double (full (a)), 17));
    else
      printf ("  input %d: %s %s\n", k, class (a), mat2str (size (a)));
    end
  end
end

% --- velm_bvp and velm_bvp_eval (13, 14) --------------------------------------
% Small problems that solve in a few milliseconds, with their guesses and
% options varied, then inputs, fields of the guess or of the options replaced.

function v = ifelse_value (c, a, b)
  if (c)
    v = a;
  else
    v = b;
  end
end

function p = bvp_problem (k)
  % {odefun, bcfun, first mesh's interval, n, parameters, singular term}
  switch (k)
    case 1   % y'' = -y, y(0) = 0, y(1) = 1
      p = {@(x, y) [y(2, :); -y(1, :)], @(a, b) [a(1); b(1) - 1], [0 1], 2, [], []};
    case 2   % y' = -3 y, y(0) = 1, on [-1, 2]
      p = {@(x, y) -3 * y, @(a, b) a - 1, [-1 2], 1, [], []};
    case 3   % y'' + l y = 0, y(0) = y(pi) = 0, y'(0) = 1: l = 1
      p = {@(x, y, l) [y(2, :); -l * y(1, :)], @(a, b, l) [a(1); b(1); a(2) - 1], [0 pi], 2, ...
           0.8, []};
    otherwise   % Lane-Emden n = 5 on a sphere
      p = {@(x, y) [y(2, :); -y(1, :).^5], @(a, b) [a(2); b(1) - sqrt(0.75)], [0 1], 2, [], ...
           [0 0; 0 -2]};
  end
end

function sol = known_solution (k)
  % A solution of problem k, solved once per session.
  persistent sols;
  if (isempty (sols))
    sols = cell (1, 4);
  end
  if (isempty (sols{k}))
    p = bvp_problem (k);
    init = struct ("x", linspace (p{3}(1), p{3}(2), 4), "y", 0.5 * ones (p{4}, 4));
    if (! isempty (p{5}))
      init.parameters = p{5};
      init.y = [sin(init.x); cos(init.x)];
    end
    sols{k} = velm_bvp (p{1}, p{2}, init, struct ("SingularTerm", p{6}, "RelTol", 1e-6));
  end
  sol = sols{k};
end

function [args, nout, changed] = random_bvp_call (f)
  if (f >= 16)
    [args, nout, changed] = random_pde_call (f);
    return;
  end
  if (f == 15)
    [args, nout, changed] = random_branch_call ();
    return;
  end
  k = randi (4);
  p = bvp_problem (k);
  [ode, bc, iv, n, lambda, S] = p{:};
  if (f == 13)
    M = randi ([2 6]);
    init = struct ("x", linspace (iv(1), iv(2), M), "y", 0.5 * ones (n, M));
    if (! isempty (lambda))
      init.parameters = lambda;
      init.y = [sin(init.x); cos(init.x)];
    end
    options = struct ("SingularTerm", S);
    names = {"RelTol", "AbsTol", "NMax", "Vectorized", "BCTol"};
    values = {pick({1e-3, 1e-5, 1e-2}), pick({1e-6, 1e-8 * ones(1, n)}), pick({[], 60, 400}), ...
              pick({"on", "off", "OFF"}), pick({1e-6, []})};
    for j = find (rand (1, 5) < 0.4)
      options.(names{j}) = values{j};
    end
    args = {ode, bc, init, options};
    if (isempty (S) && rand () < 0.3)
      args = args(1:3);
    end
  else
    sol = known_solution (k);
    xi = sol.x(1) + (sol.x(end) - sol.x(1)) * rand (1, randi (12) - 1);
    if (rand () < 0.3 && numel (xi) > 0)
      xi(randi (numel (xi))) = pick ({sol.x(end), sol.breaks(randi (numel (sol.breaks))), ...
                                      sol.x(1)});
    end
    n = rows (sol.y);
    idx = pick ({[], randi(n), randi(n, 1, 3), int32(randi(n))});
    args = {sol, pick({xi, xi'}), idx, randi(4) - 1}(1:randi([2 4]));
  end
  generated = numel (args);
  % Whole inputs replaced, or a field of a struct input.
  mutations = pick({0, 0, 0, 1, 1, 2});
  for m = 1:mutations
    j = randi (numel (args));
    if (isstruct (args{j}) && rand () < 0.6)
      fields = [fieldnames(args{j})', {"x", "y", "breaks", "degrees", "NMax", "FJacobian", "Nope"}];
      name = pick (fields);
      replacement = pick ({random_array(), special_value(), [], @(varargin) 1});
      if (isempty (replacement) && isfield (args{j}, name) && rand () < 0.5)
        args{j} = rmfield (args{j}, name);
      else
        args{j}.(name) = replacement;
      end
    elseif (rand () < 0.6)
      args{j} = random_array ();
    else
      args{j} = special_value ();
    end
  end
  if (rand () < 0.1)
    total = randi (6) - 1;
    if (total <= numel (args))
      args = args(1:total);
    else
      args(end+1:total) = {1};
    end
  end
  nout = pick({0, 1, 1, 1, 2, randi(4) - 1});
  changed = mutations > 0 || numel (args) != generated;
end

function [args, nout, changed] = random_branch_call ()
  % Two small branches: y' = -y with y(0) = lam (a straight line in lam),
  % and Bratu's y'' + lam exp(y) = 0 a few points towards its fold.
  M = randi ([2 5]);
  if (rand () < 0.5)
    init = struct ("x", linspace (0, 1, M), "y", 0.5 * ones (1, M), "parameters", 0.5);
    args = {@(x, y, l) -y, @(a, b, l) a - l, init, 1, [0 1]};
  else
    init = struct ("x", linspace (0, 1, M), "y", zeros (2, M), "parameters", pick ({1, 2, 0.5}));
    args = {@(x, y, l) [y(2, :); -l * exp(y(1, :))], @(a, b, l) [a(1); b(1)], init, 1, [0.5 4]};
  end
  names = {"RelTol", "AbsTol", "Vectorized", "MaxPoints", "Step", "MaxStep"};
  values = {pick({1e-3, 1e-5}), pick({1e-6, 1e-8}), pick({"on", "off"}), pick({3, 6, 12}), ...
            pick({0.05, 0.3}), pick({0.5, []})};
  options = struct ("MaxPoints", 8);
  for j = find (rand (1, 6) < 0.4)
    options.(names{j}) = values{j};
  end
  args{6} = options;
  generated = numel (args);
  mutations = pick({0, 0, 0, 1, 1, 2});
  for m = 1:mutations
    j = randi (numel (args));
    if (isstruct (args{j}) && rand () < 0.6)
      fields = [fieldnames(args{j})', {"x", "y", "parameters", "Step", "MaxPoints", "Nope"}];
      name = pick (fields);
      replacement = pick ({random_array(), special_value(), [], @(varargin) 1});
      if (isempty (replacement) && isfield (args{j}, name) && rand () < 0.5)
        args{j} = rmfield (args{j}, name);
      else
        args{j}.(name) = replacement;
      end
    elseif (rand () < 0.6)
      args{j} = random_array ();
    else
      args{j} = special_value ();
    end
  end
  % Every point costs Newton solves through the host, many times over under
  % the sanitizers, so a branch left to its default length (up to 200 points,
  % seconds even without them) would stall its shard. A cap that is no number
  % is left to be refused; only a larger number, or none, is brought back.
  if (numel (args) >= 6 && isstruct (args{6}))
    args{6} = capped (args{6}, "MaxPoints", 12, 12);
  end
  if (rand () < 0.1)
    total = randi (8) - 1;
    if (total <= numel (args))
      args = args(1:total);
    else
      args(end+1:total) = {1};
    end
  end
  nout = pick({0, 1, 1, 1, 2});
  changed = mutations > 0 || numel (args) != generated;
end

function o = capped (o, name, most, value)
  % A limit left out, empty or a number above most becomes value; one that
  % is no number stays, to be refused.
  c = [];
  if (isfield (o, name))
    c = o.(name);
  end
  if (isempty (c) || (isnumeric (c) && isscalar (c) && isreal (c) && c > most))
    o.(name) = value;
  end
end

function check_branch (fn, args, branch, twice)
  % A branch: its fields consistent, each point a solution velm_bvp_eval
  % takes, and (if twice) the same bits when followed again.
  fields = {"p", "lam", "measure", "sols", "error", "folds", "fold_sols", "fold_after", ...
            "fold_located", "success", "outcome", "message"};
  if (! (isstruct (branch) && all (isfield (branch, fields)) && iscell (branch.sols)))
    error ("soak:badShape", "velm_continuation returned no branch");
  end
  P = numel (branch.sols);
  if (! (isequal (size (branch.lam), [P 1]) && rows (branch.p) == P ...
         && isequal (size (branch.measure), [P 1]) && numel (branch.error) == P ...
         && numel (branch.folds) == numel (branch.fold_sols) ...
         && numel (branch.folds) == numel (branch.fold_after) && all (branch.fold_after <= P) ...
         && islogical (branch.fold_located) && numel (branch.fold_located) == numel (branch.folds)))
    error ("soak:badShape", "velm_continuation returned an inconsistent branch");
  end
  for i = 1:P
    s = branch.sols{i};
    if (! (isequal (branch.p(i, :), s.parameters(:)') && branch.measure(i) == s.y(1, 1)))
      error ("soak:badValue", "point %d is not the branch's", i);
    end
    if (max (abs (velm_bvp_eval (s, s.x) - s.y)(:)) > 1e-12 * (1 + max (abs (s.y(:)))))
      error ("soak:badValue", "velm_bvp_eval does not interpolate point %d", i);
    end
  end
  if (twice && ! isequaln (fn (args{:}), branch))
    error ("soak:badValue", "the same branch gave other bits");
  end
end

function check_bvp (fn, f, args, out, changed, twice)
  % A solution: consistent in itself, interpolated by velm_bvp_eval, and (if
  % twice) the same bits when solved again. Values of velm_bvp_eval: those of the
  % solution's mesh through velm_mesh_interp.
  if (f == 15)
    check_branch (fn, args, out{1}, twice);
    return;
  end
  if (f >= 16)
    check_pde (fn, f, args, out, changed, twice);
    return;
  end
  if (f == 13)
    sol = out{1};
    fields = {"x", "y", "yp", "solver", "stats", "error", "breaks", "degrees", "message"};
    if (! (isstruct (sol) && all (isfield (sol, fields))))
      error ("soak:badShape", "velm_bvp returned no solution");
    end
    N = numel (sol.x);
    n = rows (sol.y);
    if (! (isequal (size (sol.y), [n N]) && isequal (size (sol.yp), [n N]) && all (diff (sol.x) > 0) ...
           && N == 1 + sum (sol.degrees) && numel (sol.breaks) == numel (sol.degrees) + 1 ...
           && isequal (sol.breaks([1 end]), sol.x([1 end])) && numel (sol.error) == n))
      error ("soak:badShape", "velm_bvp returned an inconsistent solution");
    end
    if (isfield (args{3}, "parameters") && ! isempty (args{3}.parameters) ...
        && ! isequal (size (sol.parameters), size (args{3}.parameters)))
      error ("soak:badShape", "the parameters came back in another shape");
    end
    if (max (abs (velm_bvp_eval (sol, sol.x) - sol.y)(:)) > 1e-12 * (1 + max (abs (sol.y(:)))))
      error ("soak:badValue", "velm_bvp_eval does not interpolate the nodes");
    end
    if (twice && ! isequaln (fn (args{:}), sol))
      error ("soak:badValue", "the same solve gave other bits");
    end
    return;
  end
  sol = args{1};
  xi = args{2};
  idx = 1:rows (sol.y);
  if (numel (args) > 2 && ! isempty (args{3}))
    idx = double (args{3});
  end
  order = 0;
  if (numel (args) > 3 && ! isempty (args{4}))
    order = double (args{4});
  end
  M = velm_mesh (sol.breaks, sol.degrees - 1, "lobatto");
  if (! changed && ! isequal (M.x', sol.x))
    error ("soak:badValue", "the solution's nodes are not those of its mesh");
  end
  for k = 1:numel (out)
    want = (velm_mesh_interp (M, xi, order + k - 1) * sol.y(idx, :)')';
    got = out{k};
    if (! (isa (got, "double") && isequal (size (got), size (want))))
      error ("soak:badShape", "output %d is %s %s, expected %s", k, class (got), ...
             mat2str (size (got)), mat2str (size (want)));
    end
    if (max (abs (got - want)(:)) > 1e-12 * (1 + max (abs (want(:)))))
      error ("soak:badValue", "output %d differs from velm_mesh_interp's", k);
    end
  end
end

% --- velm_pdepe and velm_pdeval (16, 17) ---------------------------------------
% Small problems that integrate in a few milliseconds, with their meshes and
% options varied, then inputs, or fields of the options or the solution,
% replaced.

function p = pde_problem (k)
  % {m, pdefun, icfun, bcfun, a, b}, each written column by column.
  switch (k)
    case 1   % the heat equation on a slab
      p = {0, @(x, t, u, dudx) deal (ones (size (x)), dudx, zeros (size (x))), ...
           @(x) sin (pi * x), @(xl, ul, xr, ur, t) deal (ul, 0, ur, 0), 0, 1};
    case 2   % a sphere cooling at its surface
      p = {2, @(x, t, u, dudx) deal (ones (size (x)), dudx, zeros (size (x))), ...
           @(x) 1 - x.^2, @(xl, ul, xr, ur, t) deal ([], [], ur, 0), 0, 1};
    case 3   % a parabolic and an elliptic component
      p = {0, @(x, t, u, dudx) deal ([ones(size (x)); zeros(size (x))], dudx, ...
                                     [zeros(size (x)); u(1, :) - u(2, :)]), ...
           @(x) [sin(pi * x); zeros(size (x))], ...
           @(xl, ul, xr, ur, t) deal (ul, [0; 0], ur, [0; 0]), 0, 1};
    otherwise   % an annulus with a reaction, fed at its inner wall
      p = {1, @(x, t, u, dudx) deal (ones (size (x)), dudx, -u), @(x) zeros (size (x)), ...
           @(xl, ul, xr, ur, t) deal (ul - 1, 0, 0, 1), 1, 2};
  end
end

function info = known_pde_solution (k)
  % A solution of problem k with its info, integrated once per session.
  persistent infos;
  if (isempty (infos))
    infos = cell (1, 4);
  end
  if (isempty (infos{k}))
    p = pde_problem (k);
    [~, infos{k}] = velm_pdepe (p{1}, p{2}, p{3}, p{4}, linspace (p{5}, p{6}, 4), [0 0.05 0.1]);
  end
  info = infos{k};
end

function [args, nout, changed] = random_pde_call (f)
  k = randi (4);
  p = pde_problem (k);
  [m, pdefun, icfun, bcfun, a, b] = p{:};
  if (f == 16)
    xmesh = linspace (a, b, randi ([2 6]));
    tspan = pick ({[0 0.05], [0 0.01 0.1], [0.5 0.6 0.7 0.8]});
    options = struct ();
    names = {"RelTol", "AbsTol", "Degree", "Vectorized", "MaxStep", "Adapt", "MaxNodes", "MaxOrder"};
    values = {pick({1e-3, 1e-5, 1e-2}), pick({1e-6, 1e-8}), pick({1, 2, 4, 6}), ...
              pick({"on", "off", "OFF"}), pick({[], 0.01}), pick({"on", "off"}), pick({60, 120}), ...
              pick({1, 2, 5})};
    for j = find (rand (1, numel (names)) < 0.3)
      options.(names{j}) = values{j};
    end
    % An adapted mesh of thousands of nodes, called point by point, takes
    % many seconds: the soak keeps its meshes small.
    if (isfield (options, "Adapt") && ! isfield (options, "MaxNodes"))
      options.MaxNodes = 60;
    end
    args = {m, pdefun, icfun, bcfun, xmesh, tspan, options};
    if (rand () < 0.3)
      args = args(1:6);
    end
  else
    info = known_pde_solution (k);
    xout = a + (b - a) * rand (1, randi (12) - 1);
    if (rand () < 0.3 && numel (xout) > 0)
      xout(randi (numel (xout))) = pick ({a, b, info.meshes(1).x(randi (numel (info.meshes(1).x)))});
    end
    xout = pick ({xout, xout'});
    if (rand () < 0.5)
      args = {info, xout, pick({1, [3 1], int8(2), []})}(1:randi([2 3]));
    else
      ui = reshape (permute (velm_pdeval (info, info.xmesh, 3), [2 3 1]), 1, []);
      args = {m, info.xmesh, ui(1:numel (info.xmesh)), xout};
    end
  end
  generated = numel (args);
  mutations = pick({0, 0, 0, 1, 1, 2});
  for j = 1:mutations
    i = randi (numel (args));
    if (isstruct (args{i}) && rand () < 0.6)
      fields = [fieldnames(args{i})', {"Events", "Mass", "NormControl", "t", "mesh", "Nope"}];
      name = pick (fields);
      replacement = pick ({random_array(), special_value(), [], @(varargin) 1});
      if (isempty (replacement) && isfield (args{i}, name) && rand () < 0.5)
        args{i} = rmfield (args{i}, name);
      else
        args{i}.(name) = replacement;
      end
    elseif (rand () < 0.6)
      args{i} = random_array ();
    else
      args{i} = special_value ();
    end
  end
  % A mutation that lifts an adapted mesh's node limit would let it grow to
  % thousands of nodes, called point by point: the limit comes back (one
  % that is no number is left to be refused).
  if (numel (args) >= 7 && isstruct (args{7}) && isfield (args{7}, "Adapt"))
    args{7} = capped (args{7}, "MaxNodes", 120, 60);
  end
  if (rand () < 0.1)
    total = randi (8) - 1;
    if (total <= numel (args))
      args = args(1:total);
    else
      args(end+1:total) = {1};
    end
  end
  nout = pick({0, 1, 1, 2, randi(4) - 1});
  changed = mutations > 0 || numel (args) != generated;
end

function check_pde (fn, f, args, out, changed, twice)
  % velm_pdepe: sol and info agree, and (if twice) the same integration gives
  % the same bits. velm_pdeval: the info form gives the nodal values at the nodes;
  % the values form gives the chords of ui.
  if (f == 16)
    sol = out{1};
    if (! (isa (sol, "double") && isreal (sol) && ndims (sol) <= 3 && size (sol, 2) == numel (args{5})))
      error ("soak:badShape", "velm_pdepe returned a %s %s", class (sol), mat2str (size (sol)));
    end
    if (numel (out) > 1)
      info = out{2};
      fields = {"solver", "m", "xmesh", "t", "meshes", "mesh", "values", "stats", "message"};
      if (! (isstruct (info) && all (isfield (info, fields)) && size (sol, 1) == numel (info.t) ...
             && numel (info.values) == numel (info.t) && numel (info.mesh) == numel (info.t) ...
             && isequal (info.t, args{6}(1:numel (info.t)))))
        error ("soak:badShape", "velm_pdepe returned an inconsistent solution");
      end
      if (max (abs (velm_pdeval (info, info.xmesh) - sol)(:)) > 1e-10 * (1 + max (abs (sol(:)))))
        error ("soak:badValue", "velm_pdeval does not give sol at the breaks");
      end
    end
    if (twice)
      again = cell (1, min (numel (out), 2));
      [again{:}] = fn (args{:});
      if (! isequaln (again, out(1:numel (again))))
        error ("soak:badValue", "the same integration gave other bits");
      end
    end
    return;
  end
  if (isstruct (args{1}))
    info = args{1};
    times = 1:numel (info.t);
    if (numel (args) > 2 && ! isempty (args{3}))
      times = double (args{3});
    end
    u = out{1};
    n = rows (info.values{1});
    if (! (isa (u, "double") && size (u, 1) == numel (times) && size (u, 2) == numel (args{2}) ...
           && size (u, 3) == n))
      error ("soak:badShape", "velm_pdeval returned %s %s", class (u), mat2str (size (u)));
    end
    if (! changed)
      for r = 1:numel (times)
        mesh = info.meshes(info.mesh(times(r)));
        at = velm_pdeval (info, mesh.x, times(r));
        want = info.values{times(r)};
        if (max (abs (reshape (permute (at, [3 2 1]), n, []) - want)(:)) > 1e-12 * (1 + max (abs (want(:)))))
          error ("soak:badValue", "velm_pdeval does not interpolate the nodes");
        end
      end
    end
    return;
  end
  [xmesh, ui, xout] = args{2:4};
  want = reshape (interp1 (xmesh(:), ui(:), xout(:)), size (xout));
  if (! (isequal (size (out{1}), size (xout)) && all (abs (out{1} - want)(:) <= 1e-13 * (1 + max (abs (ui(:)))))))
    error ("soak:badValue", "velm_pdeval's chords differ from interp1's");
  end
end
