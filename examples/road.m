% The typical road: a node set from velm1, a derivative row and the
% quadrature weights from velm3, interpolation weights from velm2.
[d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);
printf ("Nodes and node-polynomial derivatives: velm1(3, 1, 1, 1, 1)\n");
printf ("%4s %22s %22s %22s %22s\n", "j", "nodes", "deriv1", "deriv2", "deriv3");
printf ("%4d %22.17g %22.17g %22.17g %22.17g\n", [1:5; x'; d1'; d2'; d3']);

A2 = velm3 (5, 3, 1, 1, 2, 1, d1, d2, d3, x);
printf ("\nRow 2 of the first-derivative matrix: velm3(5, 3, 1, 1, 2, 1, ...)\n");
printf ("  %.17g\n", A2);
printf ("  check: applied to x.^3 gives %.15f, exact 3 x(2)^2 = %.15f\n", A2' * x.^3, 3 * x(2)^2);

w = velm3 (5, 3, 1, 1, 1, 3, d1, d2, d3, x);
printf ("\nQuadrature weights: velm3(5, 3, 1, 1, 1, 3, ...)\n");
printf ("  %.17g\n", w);
printf ("  sum %.17g\n", sum (w));

l = velm2 (5, 5, 0.3, x, d1);
printf ("\nInterpolation weights at 0.3: velm2(5, 5, 0.3, x, d1)\n");
printf ("  %.17g\n", l);
printf ("  check: interpolating x.^4 gives %.15f, exact 0.3^4 = %.15f\n", l' * x.^4, 0.3^4);
