"""What the residual check of velm.solve_bvp costs: each problem of
bench/bvp_problems.py at tol 1e-3, 1e-6 and 1e-8, solved with tol on the
error alone (residual_tol=0, the other hosts' default) and with Python's
default, where tol bounds the relative residual between the nodes as well
(residual_tol=None, scipy's meaning of tol).

For each: success (and status), the nodes, the true error (max over the
components and a graded grid of |y - y_true| / (1 + |y_true|)) and the time
of one solve.

    build/default/tests/python/venv/bin/python bench/bvp_residual_cost.py [--tol 1e-3 ...]

In a thin layer the relative residual (y' - f) / (1 + |f|) can stay far above
a tol that the error meets long before: f there is the small difference of
terms of size 1 / width^2, so an error of tol in y' makes a residual of
tol / width^2. Those problems need many more nodes with the check, or fail it
where the error alone succeeds (as scipy then fails too).
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bvp_common as C  # noqa: E402
from bvp_problems import problems  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tol", type=float, nargs="*", default=[1e-3, 1e-6, 1e-8])
    args = ap.parse_args()
    if not C.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    print(f"{'tol':>6s} {'problem':24s} | {'error alone':^33s} | {'and the residual (default)':^36s}")
    print(f"{'':6s} {'':24s} | {'ok':>5s} {'nodes':>6s} {'error':>8s} {'ms':>9s} | "
          f"{'ok':>8s} {'nodes':>6s} {'error':>8s} {'ms':>9s}")
    for tol in args.tol:
        for p in problems():
            cells = []
            for residual_tol in (0, None):
                t0 = time.perf_counter()
                r = C.solve("velm", p, tol, residual_tol=residual_tol)
                spent = time.perf_counter() - t0
                ok = "yes" if r.success else f"NO ({r.status})"
                cells.append(f"{ok:>{5 if residual_tol == 0 else 8}s} {r.x.size:6d} "
                             f"{C.true_error(p, r)[0]:8.1e} {spent * 1e3:9.1f}")
            print(f"{tol:6.0e} {p.name:24s} | {cells[0]} | {cells[1]}")


if __name__ == "__main__":
    main()
