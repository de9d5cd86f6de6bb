% stub
function varargout = velm_matrices (varargin)
  error ('velm_matrices:noModule', 'the compiled module velm_matrices.mex was not found beside velm_matrices.m; build velm first');
end
