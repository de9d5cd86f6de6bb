% Over a seeded random sample of valid calls, every value the host functions
% return equals the core routines' result for the same inputs.
rand ("seed", 20261221);
calls = 0;
for trial = 1:300
  n = floor (rand () * 99);
  wz = rand () < 0.5;
  wo = rand () < 0.5;
  nt = n + wz + wo;
  if (nt > 100)
    continue;
  end
  alpha = -0.99 + 11 * rand ();
  beta = -0.99 + 11 * rand ();
  if (rand () < 0.2)
    alpha = max (round (alpha), 0);   % whole parameters are common in practice
    beta = max (round (beta), 0);
  end
  % Counts and flags arrive with fractions and as other classes at times.
  args = {n + 0.9 * rand(), wz, wo, alpha, beta};
  if (rand () < 0.3)
    args = {int16(n), logical(wz), uint8(wo), alpha, beta};
  end
  [d1, d2, d3, x] = velm1(args{:});
  [p1, p2, p3, px] = velm_probe(1, n, wz, wo, alpha, beta);
  expect_exact (d1, p1, "deriv1");
  expect_exact (d2, p2, "deriv2");
  expect_exact (d3, p3, "deriv3");
  expect_exact (x, px, "nodes");
  calls += 1;
  if (nt == 0)
    continue;
  end
  % Vectors longer than the node set contribute only their first values.
  pad = @(v) [v; rand(floor(3 * rand()), 1)];
  for kind = 1:3
    i = 1 + floor (rand () * nt);
    w = velm3 (rand (), n, wz, wo, i + 0.5 * rand (), kind, pad (d1), pad (d2), pad (d3), pad (x));
    expect_exact (w, velm_probe (3, n, wz, wo, i, kind, d1, d2, d3, x),
                  sprintf ("velm3 kind %d n=%d flags %d%d", kind, n, wz, wo));
    calls += 1;
  end
  for t = [rand(), x(1 + floor(rand() * nt)), -0.5 + 2 * rand()]
    w = velm2 (0, nt + 0.5, t, pad (x), pad (d1));
    expect_exact (w, velm_probe (2, nt, t, x, d1), sprintf ("velm2 n=%d t=%g", nt, t));
    calls += 1;
  end
end
printf ("%d calls agreed\n", calls);
