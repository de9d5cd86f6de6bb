"""What a chain of solves costs when each result is handed back as the next
guess, as scipy's users do (``solve_bvp(fun, bc, res.x, res.y)``) to reach a
thin layer step by step: eps falls by 10 each step, and at every eps the
chained solve is set beside a cold start (the problem's own 11 points and
plain guess). Two layer problems of bench/bvp_own.py:

    convection_growing  eps u'' + (1+x) u' = 0, a layer of width eps at 0,
                        eps = 1e-1 ... 1e-6
    reaction_plateau    eps u'' = u - 1, layers of width sqrt(eps) at both
                        ends, eps = 1e-2 ... 1e-10

at tol = 1e-4, 1e-6 and 1e-8 (max_nodes 1e5, at most 60 s a solve, each in
a child process). A chained result keeps the nodes its coarser steps
needed, unless the solver lets go of what the thinner layer no longer
uses; the goal is that the chain ends on no more than 1.5 times the nodes
of a cold start at the smallest eps. Columns per step: status or error /
tol, and the nodes, chained and cold; the last column their ratio.

    build/default/tests/python/venv/bin/python bench/bvp_reuse_chain.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bvp_guard as G  # noqa: E402
from bvp_own import convection_growing, reaction_plateau  # noqa: E402

CHAINS = [(convection_growing, [10.0 ** -k for k in range(1, 7)]),
          (reaction_plateau, [10.0 ** -k for k in range(2, 11)])]
TOLS = [1e-4, 1e-6, 1e-8]
GOAL = 1.5


def cell(r, tol):
    return f"{r['err'] / tol:7.3g}" if r["ok"] else f"{G.status_text(r):>7s}"


def run_chain(make, epss, tol):
    """Per eps: the chained solve and the cold one."""
    rows = []
    x = y = None
    for eps in epss:
        p = make(eps)
        chained = G.solve("velm", p, tol, 100_000, x=x, y=y, keep=True, timeout=60.0)
        cold = G.solve("velm", p, tol, 100_000, timeout=60.0)
        rows.append((eps, chained, cold))
        if "x" in chained:
            x, y = chained["x"], chained["y"]
    return rows


def main():
    if not G.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    ends = []
    faults = []
    for make, epss in CHAINS:
        name = make(epss[0]).name
        for tol in TOLS:
            print(f"\n{name}, tol {tol:g}")
            print(f"{'eps':>8s} {'chained':>7s} {'nodes':>6s} {'elem':>5s} {'ms':>7s} | "
                  f"{'cold':>7s} {'nodes':>6s} {'elem':>5s} {'ms':>7s} | {'ratio':>6s}")
            rows = run_chain(make, epss, tol)
            for eps, c, k in rows:
                ratio = c["nodes"] / k["nodes"] if c["ok"] and k["ok"] else float("nan")
                print(f"{eps:8.0e} {cell(c, tol)} {str(c['nodes']):>6s} {str(c['elements']):>5s} "
                      f"{c['time'] * 1e3:7.1f} | {cell(k, tol)} {str(k['nodes']):>6s} "
                      f"{str(k['elements']):>5s} {k['time'] * 1e3:7.1f} | {ratio:6.2f}",
                      flush=True)
                for which, r in (("chained", c), ("cold", k)):
                    if not r["ok"] or r["err"] > 10 * tol:
                        faults.append((name, eps, tol, which, r))
            eps, c, k = rows[-1]
            ratio = c["nodes"] / k["nodes"] if c["ok"] and k["ok"] else float("nan")
            ends.append((name, tol, eps, ratio, c, k))
    print(f"\nat the end of each chain: chained nodes / cold nodes (goal <= {GOAL})")
    for name, tol, eps, ratio, c, k in ends:
        verdict = "met" if ratio <= GOAL else ("NOT MET" if ratio == ratio else "a solve failed")
        print(f"    {name:20s} tol {tol:7.0e} eps {eps:7.0e}  {c['nodes']} / {k['nodes']}"
              f" = {ratio:.2f}  {verdict}")
    if faults:
        print("failures and false successes (true error > 10 tol):")
        for name, eps, tol, which, r in faults:
            what = f"status {r['status']}" if not r["ok"] else f"err/tol {r['err'] / tol:.3g}"
            print(f"    {name:20s} eps {eps:7.0e} tol {tol:7.0e} {which:7s} {what}: "
                  f"{r['message'][:200]}")
    met = sum(1 for e in ends if e[3] <= GOAL)
    worst = max((e[3] for e in ends if e[3] == e[3]), default=float("nan"))
    print(f"\nsummary: {met} of {len(ends)} chains end within {GOAL} times a cold start's nodes "
          f"(worst {worst:.2f}); {len(faults)} failed or false solves")


if __name__ == "__main__":
    main()
