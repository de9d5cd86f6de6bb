% VELM_BVPSET  Options of velm_bvp, the collocation solver of boundary-value problems.
%
%   options = velm_bvpset ('Name', value, ...)
%   options = velm_bvpset (old, 'Name', value, ...)
%   options = velm_bvpset (old, new)
%   velm_bvpset ()
%
%   Builds the options struct of velm_bvp: every option a field, [] for
%   those not set (velm_bvp takes their defaults). A name may be given in
%   any case and shortened while it stays unique ('reltol', 'Vec'). With old,
%   its options are kept but for those given; with two structs, the fields
%   of new that are not [] replace those of old. Without inputs or outputs
%   it lists the options.
%
%   The options (see velm_bvp for what each does):
%     RelTol        relative tolerance (1e-3)
%     AbsTol        absolute tolerance, one value or one per component (RelTol)
%     BCTol         largest boundary residual (RelTol)
%     ResidualTol   largest relative residual between the nodes (0: none)
%     NMax          most nodes of a mesh (1000)
%     MaxMeshes     most meshes tried (60)
%     SingularTerm  the n x n matrix S of y' = S y / (x - a) + f
%     FJacobian     the partial derivatives of f: a function or constants
%     BCJacobian    the partial derivatives of the conditions
%     Vectorized    'on' or 'off' ('off')
%     Stats         'on' or 'off' ('off')
%     Homotopy      'on' or 'off' ('on'): a homotopy from the guess when
%                   Newton's method fails from it
%     Verbose       0, 1 or 2 (0)
%     MaxPoints     most points of a branch, for velm_continuation (200);
%                   velm_bvp ignores it
%
%   Example:
%     options = velm_bvpset ('RelTol', 1e-6, 'AbsTol', 1e-9, 'Vectorized', 'on');
%     options = velm_bvpset (options, 'nmax', 5000);
%
%   See also: velm_bvp, velm_bvpinit.
function options = velm_bvpset (varargin)
  names = {'RelTol', 'AbsTol', 'BCTol', 'ResidualTol', 'NMax', 'MaxMeshes', 'SingularTerm', ...
           'FJacobian', 'BCJacobian', 'Vectorized', 'Stats', 'Homotopy', 'Verbose', 'MaxPoints'};
  if (nargin == 0 && nargout == 0)
    fprintf ('velm_bvp options, [] for the default:\n');
    fprintf ('  RelTol        [ positive scalar {1e-3} ]\n');
    fprintf ('  AbsTol        [ positive scalar or vector {RelTol} ]\n');
    fprintf ('  BCTol         [ positive scalar {RelTol} ]\n');
    fprintf ('  ResidualTol   [ scalar >= 0 {0}: not checked ]\n');
    fprintf ('  NMax          [ integer {1000} ]\n');
    fprintf ('  MaxMeshes     [ integer {60} ]\n');
    fprintf ('  SingularTerm  [ n x n matrix ]\n');
    fprintf ('  FJacobian     [ function_handle | matrix | cell ]\n');
    fprintf ('  BCJacobian    [ function_handle | cell ]\n');
    fprintf ('  Vectorized    [ on | {off} ]\n');
    fprintf ('  Stats         [ on | {off} ]\n');
    fprintf ('  Homotopy      [ {on} | off ]\n');
    fprintf ('  Verbose       [ {0} | 1 | 2 ]\n');
    fprintf ('  MaxPoints     [ integer {200}, velm_continuation ]\n');
    return;
  end
  empty = [names; cell(size (names))];
  options = struct (empty{:});
  args = varargin;
  if (~isempty (args) && isstruct (args{1}))
    options = merge (options, args{1}, names);
    args(1) = [];
    if (~isempty (args) && isstruct (args{1}))
      options = merge (options, args{1}, names);
      args(1) = [];
      if (~isempty (args))
        error ('velm_bvpset:badInputs', 'velm_bvpset: nothing may follow two option structs');
      end
    end
  end
  if (mod (numel (args), 2) ~= 0)
    error ('velm_bvpset:badInputs', 'velm_bvpset: options come in name, value pairs; %d inputs left over', numel (args));
  end
  for k = 1:2:numel (args)
    options.(full_name (args{k}, names)) = args{k + 1};
  end
end

function options = merge (options, given, names)
  if (numel (given) ~= 1)
    error ('velm_bvpset:badInputs', 'velm_bvpset: an options struct must be one struct, got %d', numel (given));
  end
  for f = fieldnames (given)'
    v = given.(f{1});
    if (~(isnumeric (v) && isempty (v)))
      options.(full_name (f{1}, names)) = v;
    end
  end
end

function name = full_name (given, names)
  if (~(ischar (given) && (isrow (given) || isempty (given))))
    error ('velm_bvpset:badOption', 'velm_bvpset: an option name must be a string, got %s', class (given));
  end
  hit = strncmpi (names, given, numel (given)) & ~isempty (given);
  exact = strcmpi (names, given);
  if (any (exact))
    hit = exact;
  end
  if (~any (hit))
    error ('velm_bvpset:badOption', 'velm_bvpset: no option is called %s; the options are %s', given, strjoin (names, ', '));
  end
  if (sum (hit) > 1)
    error ('velm_bvpset:badOption', 'velm_bvpset: %s could be any of %s', given, strjoin (names(hit), ', '));
  end
  name = names{hit};
end

%!test
%! o = velm_bvpset ('reltol', 1e-6, 'Vec', 'on');
%! assert (o.RelTol, 1e-6);
%! assert (o.Vectorized, 'on');
%! assert (isempty (o.AbsTol) && isempty (o.NMax));
%! o = velm_bvpset (o, 'RelTol', 1e-4, 'nmax', 50);
%! assert ([o.RelTol, o.NMax], [1e-4, 50]);
%! assert (o.Vectorized, 'on');
%! o = velm_bvpset (o, struct ('stats', 'on', 'RelTol', []));
%! assert (o.Stats, 'on');
%! assert (o.RelTol, 1e-4);
%! assert (velm_bvpset ('hom', 'off').Homotopy, 'off');
%!test
%! o = velm_bvpset ('MaxPoints', 400, 'maxm', 12);
%! assert ([o.MaxPoints, o.MaxMeshes], [400, 12]);
%! assert (isempty (velm_bvpset ().MaxPoints));
%!error <could be any of MaxMeshes, MaxPoints> velm_bvpset ('Max', 1)
%!error <could be any of BCTol, BCJacobian> velm_bvpset ('BC', 1)
%!error <no option is called MaxIter> velm_bvpset ('MaxIter', 1)
%!error id=velm_bvpset:badInputs velm_bvpset ('RelTol')
