function f = slow_ode (x, y, marker)
  % y'' = -y, a twentieth of a second a call; the first call creates the
  % file marker, so that a test knows the solve is under way.
  if (! exist (marker, "file"))
    fclose (fopen (marker, "w"));
  end
  pause (0.05);
  f = [y(2, :); -y(1, :)];
end
