% Runs the plot example into a fresh file and checks that a PNG came out.
args = argv ();
[modules, out] = args{end-1:end};
addpath (modules);
if (exist (out, "file"))
  delete (out);
end
convergence_plot
fid = fopen (out, "rb");
assert (fid >= 0, "the plot example wrote no %s", out);
bytes = fread (fid, Inf, "uint8=>uint8")';
fclose (fid);
assert (isequal (bytes(1:8), uint8 ([137 80 78 71 13 10 26 10])), "%s is not a PNG", out);
assert (numel (bytes) > 5000, "%s is too small to hold the plot", out);
img = imread (out);
assert (size (img, 1) >= 300 && size (img, 2) >= 400);
