% Convergence of the catalyst-slab effectiveness factor (first-order
% reaction) with the number of interior collocation nodes, written to a PNG
% without a display. The file name may be given as the first command-line
% argument; the default is doc/convergence.png.
args = argv ();
out = fullfile ("..", "doc", "convergence.png");
if (! isempty (args) && ! strncmp (args{end}, "-", 1) && strcmp (args{end}(end-3:end), ".png"))
  out = args{end};
end
warning ("off", "Octave:gnuplot-graphics");
graphics_toolkit ("gnuplot");
h = figure ("visible", "off");
ns = 1:12;
phis = [1 5 20];
styles = {"-o", "-s", "-^"};
for k = 1:numel (phis)
  phi = phis(k);
  err = arrayfun (@(n) abs (slab_collocation (n, phi, 1) - tanh (phi) / phi), ns);
  semilogy (ns, max (err, 1e-17), styles{k}, "linewidth", 2, "markersize", 7);
  hold on;
end
grid on;
axis ([1 12 1e-17 1]);
set (gca, "ytick", 10 .^ (-16:2:0));
xlabel ("interior collocation nodes n");
ylabel ("|effectiveness factor - tanh(\\phi)/\\phi|");
title ("Catalyst slab, first-order reaction: collocation error");
legend ("\\phi = 1", "\\phi = 5", "\\phi = 20", "location", "northeast");
print (h, out, "-dpng", "-r100");
close (h);
printf ("wrote %s\n", out);
