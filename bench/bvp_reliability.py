"""How far velm.solve_bvp's reported success can be trusted: every problem of
bench/bvp_problems.py at tol = 1e-3, 1e-4, ..., 1e-10 (max_nodes 1e5, the
problem's fun_jac, its first mesh and guess).

Where a solve reports success it prints the true error over tol, the true
error being max over components and points of |y - y_true| / (1 + |y_true|)
on a grid graded into the layers, the measure velm's tol bounds. The claim
checked: true error <= 10 tol whenever success. Then the efficiency index
of the estimate, per component true max |error| over the estimated
(result.error), its worst component: near 1 is a sharp estimate, above 1 an
underestimate. Failures show as the status (1 too many nodes, 2 singular,
4 Newton, 5 the estimate stayed above tol, ...).

    build/default/tests/python/venv/bin/python bench/bvp_reliability.py
    ... bench/bvp_reliability.py --no-jac     # Jacobians by differences
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import bvp_common as C  # noqa: E402
from bvp_problems import problems  # noqa: E402

TOLS = [10.0 ** -k for k in range(3, 11)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--no-jac", action="store_true")
    ap.add_argument("--max-nodes", type=int, default=100_000)
    args = ap.parse_args()
    if not C.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    jac = not args.no_jac
    results = []
    print("true error / tol where velm reports success (Sn: failed with status n)")
    print(f"{'problem':24s}" + "".join(f"{t:>9.0e}" for t in TOLS))
    index_rows = []
    for p in problems():
        line, iline = f"{p.name:24s}", f"{p.name:24s}"
        for tol in TOLS:
            r = C.solve("velm", p, tol, args.max_nodes, jac)
            err, _, absolute = C.true_error(p, r, full=True)
            est = np.asarray(r.error, float)
            with np.errstate(all="ignore"):
                index = float(np.max(absolute / est))
            results.append(dict(name=p.name, tol=tol, ok=bool(r.success), status=r.status,
                                ratio=err / tol, index=index, nodes=len(r.x),
                                message=r.message))
            line += f"{err / tol:9.2g}" if r.success else f"{'S%d' % r.status:>9s}"
            iline += f"{index:9.2g}" if r.success else f"{'-':>9s}"
        print(line, flush=True)
        index_rows.append(iline)
    print("\nefficiency index: true error / estimated error (worst component)")
    print(f"{'problem':24s}" + "".join(f"{t:>9.0e}" for t in TOLS))
    print("\n".join(index_rows))

    ok = [r for r in results if r["ok"]]
    bad = [r for r in ok if r["ratio"] > 10]
    print(f"\n{len(ok)} of {len(results)} solves report success; "
          f"true error > 10 tol in {len(bad)} of them "
          f"(claim 'true error <= 10 tol whenever success': {'holds' if not bad else 'FAILS'})")
    print("worst true error / tol among successes:")
    for r in sorted(ok, key=lambda r: -r["ratio"])[:6]:
        print(f"    {r['name']:24s} tol {r['tol']:7.0e}  {r['ratio']:8.2g}  index "
              f"{r['index']:8.2g}  nodes {r['nodes']}")
    print("largest efficiency index among successes (underestimates):")
    for r in sorted(ok, key=lambda r: -r["index"])[:6]:
        print(f"    {r['name']:24s} tol {r['tol']:7.0e}  index {r['index']:8.2g}  "
              f"error/tol {r['ratio']:8.2g}")
    if ok:
        idx = np.array([r["index"] for r in ok])
        print(f"efficiency index over successes: median {np.median(idx):.2g}, "
              f"min {idx.min():.2g}, max {idx.max():.2g}")
    fails = [r for r in results if not r["ok"]]
    print(f"failures: {len(fails)} of {len(results)}")
    for r in fails:
        print(f"    {r['name']:24s} tol {r['tol']:7.0e}  status {r['status']}: {r['message'][:110]}")


if __name__ == "__main__":
    main()
