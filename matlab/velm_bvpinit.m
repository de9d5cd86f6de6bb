% VELM_BVPINIT  The first guess of a boundary-value problem for collocation by velm_bvp.
%
%   solinit = velm_bvpinit (x, yinit)
%   solinit = velm_bvpinit (x, yinit, parameters)
%
%   Builds the struct velm_bvp starts from: the first mesh x, the guess of
%   the solution at its points and, for a problem with unknown parameters,
%   their guess.
%
%   Inputs:
%     x           the first mesh: a real vector from a to b, at least two
%                 points, strictly increasing (velm_bvp checks it); a few
%                 points where the solution changes little, more where it
%                 changes fast
%     yinit       the guess of y: a vector of n values, the same at every
%                 point; an n x numel (x) matrix of values at the points; or
%                 a function handle, yinit (x) giving the n values at one
%                 point
%     parameters  the guess of the unknown parameters (m values)
%
%   solinit has the fields x (a row), y (n x numel (x)), parameters (when
%   given, as given) and solver ('velm_bvpinit').
%
%   Example: a guess for y'' + |y| = 0 on [0, 4], and one that follows
%   cos on [0, pi] for an eigenvalue problem with its eigenvalue guess 15
%     solinit = velm_bvpinit (linspace (0, 4, 5), [1 0]);
%     init = velm_bvpinit (linspace (0, pi, 10), @(x) [cos(4 * x); -4 * sin(4 * x)], 15);
%
%   See also: velm_bvp, velm_bvpset.
function solinit = velm_bvpinit (x, yinit, parameters)
  if (nargin < 2 || nargin > 3)
    error ('velm_bvpinit:badInputs', 'velm_bvpinit: expected 2 or 3 inputs (x, yinit, parameters), got %d', nargin);
  end
  if (! (isnumeric (x) && isreal (x) && isvector (x) && numel (x) >= 2))
    error ('velm_bvpinit:badMesh', 'velm_bvpinit: x must be a real vector of at least two points');
  end
  x = double (x(:).');
  M = numel (x);
  if (isa (yinit, 'function_handle'))
    first = yinit (x(1));
    n = numel (first);
    if (n == 0 || ! (isnumeric (first) && isreal (first)))
      error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit(x) must return the real values of the components, got %s', class (first));
    end
    y = zeros (n, M);
    y(:, 1) = first(:);
    for j = 2:M
      v = yinit (x(j));
      if (numel (v) != n)
        error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit returned %d values at x = %g and %d at x = %g', n, x(1), numel (v), x(j));
      end
      y(:, j) = v(:);
    end
  elseif (isnumeric (yinit) && isreal (yinit) && ! isempty (yinit) && ndims (yinit) == 2)
    if (isvector (yinit))
      y = repmat (double (yinit(:)), 1, M);
    elseif (columns (yinit) == M)
      y = double (yinit);
    else
      error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit must be a vector, or n x %d (one column per point of x), got %d x %d', M, rows (yinit), columns (yinit));
    end
  else
    error ('velm_bvpinit:badGuess', 'velm_bvpinit: yinit must be real values or a function handle, got %s', class (yinit));
  end
  solinit = struct ('solver', 'velm_bvpinit', 'x', x, 'y', y);
  if (nargin > 2)
    if (! (isnumeric (parameters) && isreal (parameters) && (isvector (parameters) || isempty (parameters))))
      error ('velm_bvpinit:badGuess', 'velm_bvpinit: parameters must be a real vector');
    end
    solinit.parameters = double (parameters);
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
