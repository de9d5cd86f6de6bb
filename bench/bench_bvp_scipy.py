"""velm.solve_bvp against scipy.integrate.solve_bvp on the twelve singularly
perturbed problems of bench/bvp_problems.py, both at tol = 1e-8 with
max_nodes = 1e5, from each problem's first mesh and guess, with its
analytic fun_jac (--no-jac: differences in both).

For each solver: success, the unknowns per component (scipy: its mesh
points; velm: its nodes), the best time of several runs, and the true error,
max over components and points of |y - y_true| / (1 + |y_true|) on a grid
graded into the layers (velm's tol bounds this measure; scipy's bounds the
collocation residual instead). Then the geometric means of the node and
time ratios over the problems both solve, and the problems each fails.

    taskset -c 3 build/default/tests/python/venv/bin/python bench/bench_bvp_scipy.py
    ... bench/bench_bvp_scipy.py --no-jac          # Jacobians by differences
    ... bench/bench_bvp_scipy.py --start fine      # both from 1001 equal intervals
    ... bench/bench_bvp_scipy.py --match           # scipy at the loosest tol
                                                   # that gives a true error <= 1e-8
    ... bench/bench_bvp_scipy.py --only corner     # one problem

scipy's tol bounds its residual, not its error, so at the same tol its
error is often 100 times smaller than velm's; --match compares at equal
accuracy instead: scipy's tol the largest of 1e-4, 1e-5, ... 1e-10 at which
it succeeds with a true error <= the velm tol (the column 'tol').
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import bvp_common as C  # noqa: E402
from bvp_problems import problems  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tol", type=float, default=1e-8)
    ap.add_argument("--max-nodes", type=int, default=100_000)
    ap.add_argument("--no-jac", action="store_true")
    ap.add_argument("--start", choices=["table", "fine"], default="table")
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--only", default=None)
    ap.add_argument("--match", action="store_true")
    args = ap.parse_args()
    if not C.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    jac = not args.no_jac
    print(f"tol = {args.tol:g}, max_nodes = {args.max_nodes}, fun_jac: "
          f"{'analytic' if jac else 'differences'}, start: {args.start}, "
          + ("scipy's tol matched to a true error <= tol, " if args.match else "") +
          f"best of up to {args.repeat} runs; error = max |y - y_true| / (1 + |y_true|)")
    head = (f"{'problem':24s} {'width':>7s} | {'scipy':>5s} "
            + (f"{'tol':>6s} " if args.match else "") + f"{'nodes':>6s} {'time ms':>9s} "
            f"{'error':>8s} | {'velm':>5s} {'nodes':>6s} {'elem':>5s} {'time ms':>9s} "
            f"{'error':>8s} | {'nodes x':>7s} {'time x':>7s}")
    print(head)
    print("-" * len(head))
    rows = []
    for p in problems():
        if args.only and p.name != args.only:
            continue
        row = {"name": p.name, "width": p.width}
        for which in ("scipy", "velm"):
            tol = args.tol
            if which == "scipy" and args.match:
                for k in range(4, 11):
                    tol = 10.0 ** -k
                    res = C.solve(which, p, tol, args.max_nodes, jac, args.start)
                    if res.success and C.true_error(p, res)[0] <= args.tol:
                        break
            res = C.solve(which, p, tol, args.max_nodes, jac, args.start)
            err, _ = C.true_error(p, res)
            t = C.best_time(lambda: C.solve(which, p, tol, args.max_nodes, jac, args.start),
                            args.repeat)
            row["tol"] = tol if which == "scipy" else row.get("tol")
            row[which] = dict(ok=bool(res.success), nodes=len(res.x), time=t, err=err,
                              status=res.status, message=res.message,
                              elements=len(res.breaks) - 1 if which == "velm" else None)
        s, v = row["scipy"], row["velm"]
        both = s["ok"] and v["ok"]
        rn = s["nodes"] / v["nodes"]
        rt = s["time"] / v["time"]
        rows.append(row)
        print(f"{p.name:24s} {p.width:7.0e} | {'yes' if s['ok'] else 'NO':>5s} "
              + (f"{row['tol']:6.0e} " if args.match else "") + f"{s['nodes']:6d} "
              f"{s['time'] * 1e3:9.2f} {s['err']:8.1e} | {'yes' if v['ok'] else 'NO':>5s} "
              f"{v['nodes']:6d} {v['elements']:5d} {v['time'] * 1e3:9.2f} {v['err']:8.1e} | "
              + (f"{rn:7.1f} {rt:7.1f}" if both else f"{'-':>7s} {'-':>7s}"), flush=True)
    both = [r for r in rows if r["scipy"]["ok"] and r["velm"]["ok"]]
    print()
    if both:
        gn = math.exp(np.mean([math.log(r["scipy"]["nodes"] / r["velm"]["nodes"]) for r in both]))
        gt = math.exp(np.mean([math.log(r["scipy"]["time"] / r["velm"]["time"]) for r in both]))
        print(f"over the {len(both)} problems both solve: scipy / velm nodes {gn:.1f}x "
              f"(goal >= 10x: {'met' if gn >= 10 else 'not met'}), time {gt:.1f}x "
              f"(goal >= 5x: {'met' if gt >= 5 else 'not met'})")
    for which in ("velm", "scipy"):
        failed = [r for r in rows if not r[which]["ok"]]
        print(f"{which} fails {len(failed)} of {len(rows)}" + (":" if failed else ""))
        for r in failed:
            print(f"    {r['name']:24s} status {r[which]['status']}: {r[which]['message']}")
    wrong = [r for r in rows if r["velm"]["ok"] and r["velm"]["err"] > 10 * args.tol]
    print(f"velm successes with a true error above 10 tol: {len(wrong)}"
          + "".join(f"\n    {r['name']}: {r['velm']['err']:.1e}" for r in wrong))


if __name__ == "__main__":
    main()
