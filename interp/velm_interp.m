% stub
function varargout = velm_interp (varargin)
  error ('velm_interp:noModule', 'the compiled module velm_interp.mex was not found beside velm_interp.m; build velm first');
end
