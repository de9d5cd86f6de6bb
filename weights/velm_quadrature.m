% stub
function varargout = velm_quadrature (varargin)
  error ('velm_quadrature:noModule', 'the compiled module velm_quadrature.mex was not found beside velm_quadrature.m; build velm first');
end
