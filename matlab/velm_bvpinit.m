% VELM_BVPINIT  The first guess of a boundary-value problem for collocation by velm_bvp.
%
%   solinit = velm_bvpinit (x, yinit)
%   solinit = velm_bvpinit (x, yinit, parameters)
%   solinit = velm_bvpinit (sol, [anew bnew])
%   solinit = velm_bvpinit (sol, [anew bnew], parameters)
%
%   Builds the struct velm_bvp starts from: the first mesh x, the guess of
%   the solution at its points and, for a problem with unknown parameters,
%   their guess.
%
%   Inputs:
%     x           the first mesh: a real vector from a to b, at least two
%                 points, strictly increasing (velm_bvp checks it); a few
%                 points where the solution changes little, more where it
%                 changes fast. A point given twice splits [a, b] into
%                 regions for multipoint conditions (see velm_bvp), y then
%                 having a column for each copy
%     yinit       the guess of y: a vector of n values, the same at every
%                 point; an n x numel (x) matrix of values at the points; or
%                 a function handle, yinit (x) giving the n values at one
%                 point
%     parameters  the guess of the unknown parameters (m values)
%
%   solinit has the fields x (a row), y (n x numel (x)), parameters (when
%   given, as given) and solver ('velm_bvpinit').
%
%   With a solution sol of velm_bvp (or a guess of velm_bvpinit) on [a, b],
%   the guess is that solution on the larger interval [anew, bnew], anew <=
%   a and bnew >= b: its points and values, with a point added at anew
%   taking the values at a, and one at bnew taking those at b. The
%   parameters of sol are kept, unless parameters are given.
%
%   Example: a guess for y'' + |y| = 0 on [0, 4], and one that follows
%   cos on [0, pi] for an eigenvalue problem with its eigenvalue guess 15
%     solinit = velm_bvpinit (linspace (0, 4, 5), [1 0]);
%     init = velm_bvpinit (linspace (0, pi, 10), @(x) [cos(4 * x); -4 * sin(4 * x)], 15);
%   and the solution on [0, 4] as the guess on [0, 6]
%     wider = velm_bvpinit (sol, [0 6]);
%
%   See also: velm_bvp, velm_bvpset.
function solinit = velm_bvpinit (x, yinit, parameters)
  if (nargin < 2 || nargin > 3)
    error ('velm_bvpinit:badInputs', 'velm_bvpinit: expected 2 or 3 inputs (x, yinit, parameters), got %d', nargin);
  end
  if (isstruct (x))
    solinit = extended (x, yinit);
    if (nargin > 2)
      solinit.parameters = parameter_guess (parameters);
    end
    return;
  end
  if (~(isnumeric (x) && isreal (x) && isvector (x) && numel (x) >= 2))
    error ('velm_bvpinit:badMesh', 'velm_bvpinit: x must be a real vector of at least two points');
  end
  x = double (x(:).');
  M = numel (x);
  if (isa (yinit, 'function_handle'))
    first = yinit (x(1));
    n = numel (first);
    if (n == 0 || ~(isnumeric (first) && isreal (first)))
      error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit(x) must return the real values of the components, got %s', class (first));
    end
    y = zeros (n, M);
    y(:, 1) = first(:);
    for j = 2:M
      v = yinit (x(j));
      if (numel (v) ~= n)
        error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit returned %d values at x = %g and %d at x = %g', n, x(1), numel (v), x(j));
      end
      y(:, j) = v(:);
    end
  elseif (isnumeric (yinit) && isreal (yinit) && ~isempty (yinit) && ndims (yinit) == 2)
    if (isvector (yinit))
      y = repmat (double (yinit(:)), 1, M);
    elseif (size (yinit, 2) == M)
      y = double (yinit);
    else
      error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit must be a vector, or n x %d (one column per point of x), got %d x %d', M, size (yinit, 1), size (yinit, 2));
    end
  else
    error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit must be real values or a function handle, got %s', class (yinit));
  end
  solinit = struct ('solver', 'velm_bvpinit', 'x', x, 'y', y);
  if (nargin > 2)
    solinit.parameters = parameter_guess (parameters);
  end
end

function p = parameter_guess (parameters)
  if (~(isnumeric (parameters) && isreal (parameters) && (isvector (parameters) || isempty (parameters))))
    error ('velm_bvpinit:badGuess', 'velm_bvpinit: parameters must be a real vector, got %s', class (parameters));
  end
  p = double (parameters);
end

% The guess of sol (x, y and parameters) on the larger interval span: the
% values at its ends held out to the new ends.
function solinit = extended (sol, span)
  if (~(numel (sol) == 1 && isfield (sol, 'x') && isfield (sol, 'y')))
    error ('velm_bvpinit:badGuess', 'velm_bvpinit: sol must be one solution struct with the fields x and y, as velm_bvp makes it');
  end
  x = double (sol.x(:).');
  y = double (sol.y);
  if (~(isnumeric (sol.x) && isreal (sol.x) && numel (x) >= 2 && isnumeric (y) && isreal (y) ...
        && ndims (y) == 2 && size (y, 1) >= 1 && size (y, 2) == numel (x)))
    error ('velm_bvpinit:badGuess', 'velm_bvpinit: sol.x must be real, at least two points, and sol.y n x numel (sol.x), got %d points and %d x %d', numel (x), size (y, 1), size (y, 2));
  end
  a = x(1);
  b = x(end);
  if (~(isnumeric (span) && isreal (span) && numel (span) == 2 && all (isfinite (span))))
    error ('velm_bvpinit:badInterval', 'velm_bvpinit: the new interval must be two finite real values [anew bnew]');
  end
  anew = double (span(1));
  bnew = double (span(2));
  if (~(anew <= a && bnew >= b))
    error ('velm_bvpinit:badInterval', 'velm_bvpinit: the new interval [%.17g %.17g] must hold the solution''s [%.17g %.17g] (anew <= a, bnew >= b)', anew, bnew, a, b);
  end
  if (anew < a)
    x = [anew, x];
    y = [y(:, 1), y];
  end
  if (bnew > b)
    x = [x, bnew];
    y = [y, y(:, end)];
  end
  solinit = struct ('solver', 'velm_bvpinit', 'x', x, 'y', y);
  if (isfield (sol, 'parameters'))
    solinit.parameters = sol.parameters;
  end
end

%!test
%! s = velm_bvpinit ([0; 0.5; 1], [1 2]);
%! assert (s.x, [0 0.5 1]);
%! assert (s.y, [1 1 1; 2 2 2]);
%! assert (! isfield (s, 'parameters'));
%!test
%! s = velm_bvpinit (0:2, @(x) [x; x^2], [3 4]);
%! assert (s.y, [0 1 2; 0 1 4]);
%! assert (s.parameters, [3 4]);
%!assert (velm_bvpinit ([0 1 2], [1 2 3; 4 5 6]).y, [1 2 3; 4 5 6])
%!error id=velm_bvpinit:badGuess velm_bvpinit ([0 1 2], ones (2, 2))
%!error id=velm_bvpinit:badGuess velm_bvpinit ([0 1 2], @(x) ones (1, 1 + (x > 0)))
%!error id=velm_bvpinit:badMesh velm_bvpinit (1, 0)
%!test
%! % The ends' values held out to the new ends; the parameters kept or replaced.
%! s = struct ('x', [0 0.5 1], 'y', [1 2 3; 4 5 6], 'parameters', [7; 8], 'solver', 'velm_bvp');
%! w = velm_bvpinit (s, [-1 2]);
%! assert (w.x, [-1 0 0.5 1 2]);
%! assert (w.y, [1 1 2 3 3; 4 4 5 6 6]);
%! assert (w.parameters, [7; 8]);
%! assert (w.solver, 'velm_bvpinit');
%! w = velm_bvpinit (s, [0 3], 9);
%! assert (w.x, [0 0.5 1 3]);
%! assert (w.y, [1 2 3 3; 4 5 6 6]);
%! assert (w.parameters, 9);
%! w = velm_bvpinit (rmfield (s, 'parameters'), [0 1]);
%! assert ({w.x, w.y, isfield(w, 'parameters')}, {s.x, s.y, false});
%!error <must hold the solution's \[0 1\]> velm_bvpinit (struct ('x', [0 1], 'y', [1 2]), [0.5 2])
%!error <must hold> velm_bvpinit (struct ('x', [0 1], 'y', [1 2]), [-1 0.5])
%!error id=velm_bvpinit:badInterval velm_bvpinit (struct ('x', [0 1], 'y', [1 2]), [-1 NaN])
%!error id=velm_bvpinit:badInterval velm_bvpinit (struct ('x', [0 1], 'y', [1 2]), [-1 0 2])
%!error id=velm_bvpinit:badGuess velm_bvpinit (struct ('x', [0 1], 'y', [1 2 3]), [-1 2])
%!error id=velm_bvpinit:badGuess velm_bvpinit (struct ('x', [0 1], 'y', [1 2]), [-1 2], {1})
