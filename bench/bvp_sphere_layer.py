"""A layer of width 1e-6 at the wall of a cylinder and of a sphere, from a
cold start (11 equal points, u = 1, u' = 0), at tol = 1e-3 ... 1e-10,
max_nodes 1e5, at most 60 s a solve (each in a child process):

    cylinder_bessel    u'' + u'/x = phi^2 u, u = I0(phi x) / I0(phi)
    sphere_saturating  u'' + 2u'/x = phi^2 u / (1 + u) + g, u = e^(phi (x - 1))
                       (g makes it exact)

phi = 1e6, u'(0) = 0, u(1) = 1, the singular term as S (bench/bvp_own.py);
and as a control without geometry, the slab with the same layer at both
ends, reaction_plateau: eps u'' = u - 1, eps = width^2, u(0) = u(1) = 0.
Per solve: status, true error / tol (max over components and points of
|y - y_true| / (1 + |y_true|)), nodes, elements and time; a success whose
true error is above 10 tol is a false success (!).

    build/default/tests/python/venv/bin/python bench/bvp_sphere_layer.py
    ... bench/bvp_sphere_layer.py --width 1e-4     # another width
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bvp_guard as G  # noqa: E402
from bvp_own import cylinder_bessel, reaction_plateau, sphere_saturating  # noqa: E402

TOLS = [10.0 ** -k for k in range(3, 11)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--width", type=float, default=1e-6)
    ap.add_argument("--timeout", type=float, default=60.0)
    args = ap.parse_args()
    if not G.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    rows = []
    print(f"layer width {args.width:g}, max_nodes 100000, cold start")
    print(f"{'problem':18s} {'tol':>7s} {'status':>7s} {'err/tol':>9s} {'nodes':>6s} "
          f"{'elem':>5s} {'time s':>7s}")
    for p in (cylinder_bessel(args.width), sphere_saturating(args.width),
              reaction_plateau(args.width ** 2)):
        for tol in TOLS:
            r = G.solve("velm", p, tol, 100_000, timeout=args.timeout)
            rows.append((p.name, tol, r))
            flag = "!" if r["ok"] and r["err"] > 10 * tol else " "
            status = "ok" if r["ok"] else G.status_text(r)
            print(f"{p.name:18s} {tol:7.0e} {status:>7s} {r['err'] / tol:9.3g}{flag}"
                  f"{str(r['nodes']):>6s} {str(r['elements']):>5s} {r['time']:7.3f}", flush=True)
    bad = [(n, t, r) for n, t, r in rows if not r["ok"] or r["err"] > 10 * t]
    if bad:
        print("\nfailures and false successes:")
        for n, t, r in bad:
            what = (f"status {r['status']}" if not r["ok"]
                    else f"FALSE SUCCESS err/tol {r['err'] / t:.3g}")
            print(f"    {n:18s} tol {t:7.0e} {what}: {r['message'][:200]}")
    ok = sum(1 for _, _, r in rows if r["ok"])
    false = sum(1 for _, t, r in rows if r["ok"] and r["err"] > 10 * t)
    total = sum(r["time"] for _, _, r in rows)
    print(f"\nsummary: {ok} of {len(rows)} solves succeed, {false} false successes, "
          f"{len(rows) - ok} failures, {total:.1f} s in all")


if __name__ == "__main__":
    main()
