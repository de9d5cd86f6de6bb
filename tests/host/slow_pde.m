function [c, f, s] = slow_pde (x, t, u, dudx, marker)
  % u_t = u_xx, a twentieth of a second a call; the first call creates the
  % file marker, so that a test knows the integration is under way.
  if (! exist (marker, "file"))
    fclose (fopen (marker, "w"));
  end
  pause (0.05);
  c = 1;
  f = dudx;
  s = 0;
end
