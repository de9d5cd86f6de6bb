"""Whether velm.solve_bvp keeps its word across tolerances on smooth
problems: 21 tolerances log-spaced from 1e-6 to 1e-11 on the five smooth
problems of bench/bvp_own.py (a cylinder with a Michaelis-Menten rate, a
coupled nonlinear pair, a forced Duffing oscillator with five periods, an
eigenvalue problem with lam unknown, a pendulum's 150 degree swing), each
from its own first mesh and guess with its fun_jac, max_nodes 1e5, at most
60 s a solve (in a child process: a hang or an exception is a failure).

Per problem and tolerance: the true error over tol, the true error being
max over components and points of |y - y_true| / (1 + |y_true|) (and
|p - p_true| / (1 + |p_true|) for the eigenvalue), what velm's tol bounds;
a failure shows as its status (S1 too many nodes, S4 Newton, S5 the
estimate stayed above tol, T timeout, X exception). A success whose true
error is above 10 tol is a false success (marked !). Then per problem the
successes out of 21, the worst error / tol and the nodes at 1e-6 and 1e-11.

    build/default/tests/python/venv/bin/python bench/bvp_tolerance_sweep.py
    ... bench/bvp_tolerance_sweep.py --no-jac     # Jacobians by differences
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bvp_guard as G  # noqa: E402  (first: it sets the BLAS threads)
import numpy as np  # noqa: E402
from bvp_own import smooth_problems  # noqa: E402

TOLS = np.logspace(-6, -11, 21)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-jac", action="store_true", help="Jacobians by differences")
    args = ap.parse_args()
    if not G.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    print("true error / tol where velm reports success (Sn: status n; ! true error > 10 tol)")
    print(f"{'tol':>9s} " + " ".join(f"{p.name[:13]:>13s}" for p in smooth_problems()))
    probs = smooth_problems()
    table = {p.name: [] for p in probs}
    for tol in TOLS:
        cells = []
        for p in probs:
            r = G.solve("velm", p, float(tol), 100_000, timeout=60.0, jac=not args.no_jac)
            r["tol"] = float(tol)
            table[p.name].append(r)
            if r["ok"]:
                flag = "!" if r["err"] > 10 * tol else " "
                cells.append(f"{r['err'] / tol:9.3g}{flag}{r['nodes']:>3d}"[:13].rjust(13))
            else:
                cells.append(f"{G.status_text(r):>13s}")
        print(f"{tol:9.2e} " + " ".join(cells), flush=True)
    print("(each cell: error/tol, then the nodes, cut to the cell)\n")
    print(f"{'problem':22s} {'successes':>9s} {'false':>5s} {'worst err/tol':>13s} "
          f"{'nodes 1e-6':>10s} {'nodes 1e-11':>11s}")
    total_ok = total_false = 0
    faults = []
    for p in probs:
        rs = table[p.name]
        ok = [r for r in rs if r["ok"]]
        false = [r for r in ok if r["err"] > 10 * r["tol"]]
        total_ok += len(ok)
        total_false += len(false)
        worst = max((r["err"] / r["tol"] for r in ok), default=float("nan"))
        print(f"{p.name:22s} {len(ok):>6d}/21 {len(false):>5d} {worst:13.3g} "
              f"{str(rs[0]['nodes']):>10s} {str(rs[-1]['nodes']):>11s}")
        faults += [(p.name, r) for r in rs if not r["ok"] or r in false]
    if faults:
        print("\nfailures and false successes:")
        for name, r in faults:
            what = "FALSE SUCCESS" if r["ok"] else f"status {r['status']}"
            print(f"    {name:22s} tol {r['tol']:8.2e}  {what}  err/tol {r['err'] / r['tol']:.3g}"
                  f"  nodes {r['nodes']}: {r['message'][:200]}")
    n = len(TOLS) * len(probs)
    print(f"\nsummary: {total_ok} of {n} solves succeed, {n - total_ok} fail, "
          f"{total_false} false successes (true error > 10 tol)")


if __name__ == "__main__":
    main()
