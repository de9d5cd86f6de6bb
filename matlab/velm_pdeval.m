% VELM_PDEVAL  placeholder
function varargout = velm_pdepe (varargin)
  error ([mfilename() ':noModule'], '%s: the compiled module %s.mex was not found beside %s.m; build velm first', mfilename (), mfilename (), mfilename ());
end
