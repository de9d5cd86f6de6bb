% Convergence of the catalyst-slab effectiveness factor (first-order
% reaction) with the number of interior collocation nodes, written to a PNG
% without a display. In Octave the file name may be given as the last
% command-line argument; the default is doc/convergence.png.
out = fullfile ('..', 'doc', 'convergence.png');
if (exist ('OCTAVE_VERSION', 'builtin'))
  args = argv ();
  if (~ isempty (args) && numel (args{end}) > 4 && strcmp (args{end}(end-3:end), '.png'))
    out = args{end};
  end
  warning ('off', 'Octave:gnuplot-graphics');
  graphics_toolkit ('gnuplot');
end
h = figure ('visible', 'off');
ns = 1:12;
phis = [1 5 20];
styles = {'-o', '-s', '-^'};
for k = 1:numel (phis)
  phi = phis(k);
  err = zeros (size (ns));
  for i = 1:numel (ns)
    [~, eta] = pellet_collocation (ns(i), phi, 1, 1);
    err(i) = abs (eta - tanh (phi) / phi);
  end
  semilogy (ns, max (err, 1e-17), styles{k}, 'linewidth', 2, 'markersize', 7);
  hold on;
end
grid on;
axis ([1 12 1e-17 1]);
set (gca, 'ytick', 10 .^ (-16:2:0));
xlabel ('interior collocation nodes n');
ylabel ('|effectiveness factor - tanh(\phi)/\phi|');
title ('Catalyst slab, first-order reaction: collocation error');
legend ('\phi = 1', '\phi = 5', '\phi = 20', 'location', 'northeast');
print (h, out, '-dpng', '-r100');
close (h);
fprintf ('wrote %s\n', out);
