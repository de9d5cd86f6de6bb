% VELM_BARYCENTRIC  Collocation barycentric weights of any nodes, the largest 1.
%
%   w = velm_barycentric (nodes)
%
%   Returns the weights w(j) = c / prod_{k ~= j} (nodes(j) - nodes(k)), with
%   c chosen so that the largest magnitude is 1: the weights of the
%   barycentric interpolation formula
%     p(t) = sum_j w(j) f(j) / (t - x(j))  /  sum_j w(j) / (t - x(j)).
%   The products are formed in double-double arithmetic and scaled by
%   powers of two, so no node count or scale overflows them.
%
%   Input:
%     nodes  a real double vector of at most 100 finite, distinct values
%
%   Output:
%     w      the weights, in the shape of nodes
%
%   Example: the weights of Chebyshev points alternate in sign, the ends half
%     x = cos (pi * (0:6) / 6);
%     velm_barycentric (x)
%
%   See also: velm_interp, velm_rule.
function varargout = velm_barycentric (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end

%!assert (velm_barycentric (cos (pi * (0:4) / 4)), [0.5 -1 1 -1 0.5], 4 * eps)
%!assert (velm_barycentric ([0; 1e-200; 2e-200]), [0.5; -1; 0.5], 4 * eps)
%!error id=velm_barycentric:badNodes velm_barycentric ([1 1])
