"""Writes grid.txt, the one table of calls whose results the core
(refs.cpp), the Octave functions (octave_refs.m) and the Python module
(test_velm.py) must give bit for bit. One call per line:

  set n with_zero with_one alpha beta
  rule kind n alpha beta a b
  symmetric n geometry alpha
  mesh kind alpha beta geometry breaks counts   (lists comma-separated)

Run it from this folder after changing the axes below."""

EXPONENTS = [(0, 0), (1, 1), (0.5, 1.5), (-0.5, 3.25)]
lines = []
for n in [0, 1, 2, 3, 7, 10, 25, 40, 98]:
    for wz, wo in [(0, 0), (1, 0), (0, 1), (1, 1)]:
        for a, b in EXPONENTS:
            lines.append(f"set {n} {wz} {wo} {a!r} {b!r}")
for n in [0, 1, 3, 10, 40]:
    for kind in ["gauss", "radau-left", "radau-right", "lobatto"]:
        for a, b in EXPONENTS:
            for lo, hi in [(0, 1), (1, 3)]:
                lines.append(f"rule {kind} {n} {a!r} {b!r} {lo} {hi}")
for n in [0, 1, 5, 20]:
    for g in ["slab", "cylinder", "sphere"]:
        for alpha in [0, 1]:
            lines.append(f"symmetric {n} {g} {alpha}")
for kind in ["lobatto", "radau"]:
    for counts in ["3", "1,4,2"]:
        for a, b in [(0, 0), (0.5, 1.5)]:
            lines.append(f"mesh {kind} {a!r} {b!r} none 0,0.1,0.35,1 {counts}")
for g in ["slab", "sphere"]:
    lines.append(f"mesh lobatto 0 0 {g} 0,0.4,0.9,1 3,2,4")
with open("grid.txt", "w", encoding="utf-8") as f:
    f.write("# Written by make_grid.py: the calls every host must agree on, bit for bit.\n")
    f.write("\n".join(lines) + "\n")
