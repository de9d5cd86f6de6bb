% The row-at-a-time functions: a node set from velm1, derivative rows and
% quadrature weights from velm3, interpolation weights from velm2, and the
% same thing in one call each with velm_matrices and velm_interp.
[d1, d2, d3, x] = velm1 (3, 1, 1, 1, 1);    % mind the order: nodes come last
fprintf ('Nodes and node-polynomial derivatives: velm1(3, 1, 1, 1, 1)\n');
fprintf ('%4s %22s %22s %22s %22s\n', 'j', 'nodes', 'deriv1', 'deriv2', 'deriv3');
fprintf ('%4d %22.17g %22.17g %22.17g %22.17g\n', [1:5; x'; d1'; d2'; d3']);

% The matrices, row by row.
n = numel (x);
A = zeros (n);
B = zeros (n);
for i = 1:n
  A(i, :) = velm3 (n, 3, 1, 1, i, 1, d1, d2, d3, x)';
  B(i, :) = velm3 (n, 3, 1, 1, i, 2, d1, d2, d3, x)';
end
w = velm3 (n, 3, 1, 1, 1, 3, d1, d2, d3, x);
fprintf ('\nRow 2 of the first-derivative matrix: velm3(5, 3, 1, 1, 2, 1, ...)\n');
fprintf ('  %.17g\n', A(2, :));
fprintf ('  check: applied to x.^3 gives %.15f, exact 3 x(2)^2 = %.15f\n', ...
         A(2, :) * x.^3, 3 * x(2)^2);
fprintf ('\nQuadrature weights: velm3(5, 3, 1, 1, 1, 3, ...), interior nodes only\n');
fprintf ('  %.17g\n', w);
fprintf ('  sum %.17g\n', sum (w));

l = velm2 (5, 5, 0.3, x, d1);
fprintf ('\nInterpolation weights at 0.3: velm2(5, 5, 0.3, x, d1)\n');
fprintf ('  %.17g\n', l);
fprintf ('  check: interpolating x.^4 gives %.15f, exact 0.3^4 = %.15f\n', l' * x.^4, 0.3^4);

% The same in one call each. The one-call functions use the more accurate
% barycentric formulas, so they agree with the rows to rounding.
[y, A1, B1, w1] = velm_matrices (3, 1, 1, 1, 1);
L = velm_interp (y, 0.3);
gap = max ([max(abs (y - x)), max(max (abs (A1 - A))), max(max (abs (B1 - B))), ...
            max(abs (w1 - w)), max(abs (L - l'))]);
same = gap < 1e-12;
fprintf ('\nvelm_matrices and velm_interp agree to %.1e\n', gap);
if (~ same)
  error ('road:mismatch', 'the one-call functions differ from the row-at-a-time ones');
end
