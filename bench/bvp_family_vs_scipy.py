"""velm.solve_bvp and scipy.integrate.solve_bvp on fifteen problems with
known solutions at tol = 1e-3 ... 1e-10, equal tol and max_nodes (5e4),
each from the problem's own first mesh and guess with its fun_jac, at most
30 s a solve (each in a child process: a hang or an exception is a
failure). The problems: six of bench/bvp_problems.py's singularly perturbed
family (layers 1e-2 to 1e-5 wide) and nine of bench/bvp_own.py (five
smooth, among them an eigenvalue problem with lam unknown, and four layers
1e-5 to 1e-3 wide: convection, a plateau, a cylinder and a sphere).

The true error is max over components and points of |y - y_true| /
(1 + |y_true|) (and the parameter's, where there is one). velm's tol bounds
that error, so a velm success with a true error above 10 tol is false.
scipy's tol bounds the collocation residual instead, which reaches the
error only through the problem's conditioning; a scipy success is counted
false only above 100 tol, a loose measure of it.

Tables: true error / tol per solve (Sn: status n, T timeout, X exception;
! false success), then the counts: velm failures where scipy succeeds,
false successes of each, and the median and total time ratio velm / scipy
over the solves both succeed at (each time the best of 3 runs, or of one
run above 1 s; the BLAS on one thread).

    build/default/tests/python/venv/bin/python bench/bvp_family_vs_scipy.py
    ... bench/bvp_family_vs_scipy.py --max-nodes 100000 --timeout 60
    ... bench/bvp_family_vs_scipy.py --no-jac     # Jacobians by differences in both
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bvp_guard as G  # noqa: E402  (first: it sets the BLAS threads)
import numpy as np  # noqa: E402
import bvp_own as O  # noqa: E402
import bvp_problems as B  # noqa: E402

TOLS = [10.0 ** -k for k in range(3, 11)]
FALSE_AT = {"velm": 10.0, "scipy": 100.0}


def family():
    return [B.bl_convection_reaction(), B.reaction_two_layers(), B.corner(), B.lagerstrom(),
            B.reaction_nonlinear(), B.carrier()] + O.smooth_problems() + O.layer_problems()


def cell(r, tol, which):
    if not r["ok"]:
        return f"{G.status_text(r):>8s}"
    flag = "!" if r["err"] > FALSE_AT[which] * tol else " "
    return f"{r['err'] / tol:7.2g}{flag}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--max-nodes", type=int, default=50_000)
    ap.add_argument("--timeout", type=float, default=30.0)
    ap.add_argument("--no-jac", action="store_true", help="Jacobians by differences in both")
    ap.add_argument("--repeat", type=int, default=3, help="the best time of that many runs")
    args = ap.parse_args()
    if not G.HAVE_VELM:
        sys.exit("velm with solve_bvp is not importable: run with the build's venv python")
    probs = family()
    runs = []
    lines = {"velm": [], "scipy": []}
    for p in probs:
        row = {"velm": f"{p.name:22s}", "scipy": f"{p.name:22s}"}
        for tol in TOLS:
            pair = {w: G.solve(w, p, tol, args.max_nodes, timeout=args.timeout,
                            jac=not args.no_jac, repeat=args.repeat)
                    for w in ("velm", "scipy")}
            runs.append((p.name, tol, pair))
            for w in pair:
                row[w] += cell(pair[w], tol, w)
        for w in row:
            lines[w].append(row[w])
        print(f"  {p.name:22s} velm {row['velm'][22:]}", flush=True)
    for w in ("velm", "scipy"):
        print(f"\n{w}: true error / tol (! above {FALSE_AT[w]:g} tol)")
        print(f"{'problem':22s}" + "".join(f"{t:>8.0e}" for t in TOLS))
        print("\n".join(lines[w]))

    def count(pred):
        return [(n, t, pr) for n, t, pr in runs if pred(pr, t)]
    velm_only_fail = count(lambda pr, t: not pr["velm"]["ok"] and pr["scipy"]["ok"])
    scipy_only_fail = count(lambda pr, t: pr["velm"]["ok"] and not pr["scipy"]["ok"])
    false = {w: count(lambda pr, t, w=w: pr[w]["ok"] and pr[w]["err"] > FALSE_AT[w] * t)
             for w in ("velm", "scipy")}
    scipy_over_10 = count(lambda pr, t: pr["scipy"]["ok"] and pr["scipy"]["err"] > 10 * t)
    both = count(lambda pr, t: pr["velm"]["ok"] and pr["scipy"]["ok"])
    ratios = np.array([pr["velm"]["time"] / pr["scipy"]["time"] for _, _, pr in both])
    tv = sum(pr["velm"]["time"] for _, _, pr in both)
    ts = sum(pr["scipy"]["time"] for _, _, pr in both)
    n = len(runs)
    succ = {w: sum(1 for _, _, pr in runs if pr[w]["ok"]) for w in ("velm", "scipy")}
    print(f"\nsolves: {n} each; successes velm {succ['velm']}, scipy {succ['scipy']}; "
          f"both {len(both)}")
    print(f"velm fails where scipy succeeds: {len(velm_only_fail)}; scipy fails where velm "
          f"succeeds: {len(scipy_only_fail)}")
    for name, tol, pr in velm_only_fail:
        r = pr["velm"]
        print(f"    {name:22s} tol {tol:7.0e} status {r['status']}: {r['message'][:200]}")
    print(f"false successes: velm (> 10 tol) {len(false['velm'])}, scipy (> 100 tol) "
          f"{len(false['scipy'])} (scipy above 10 tol: {len(scipy_over_10)})")
    for w in ("velm", "scipy"):
        for name, tol, pr in false[w]:
            print(f"    {w:5s} {name:22s} tol {tol:7.0e} err/tol {pr[w]['err'] / tol:.3g} "
                  f"nodes {pr[w]['nodes']}")
    velm_fail = count(lambda pr, t: not pr["velm"]["ok"])
    if velm_fail:
        print("every velm failure:")
        for name, tol, pr in velm_fail:
            r = pr["velm"]
            print(f"    {name:22s} tol {tol:7.0e} status {r['status']} (scipy "
                  f"{'ok' if pr['scipy']['ok'] else G.status_text(pr['scipy'])}): "
                  f"{r['message'][:160]}")
    med = float(np.median(ratios)) if ratios.size else float("nan")
    tot = tv / ts if ts > 0 else float("nan")
    print(f"time velm / scipy over the {len(both)} solves both succeed at: median {med:.3g}, "
          f"total {tot:.3g} ({tv:.2f} s / {ts:.2f} s)")
    print(f"\nsummary: velm {succ['velm']}/{n}, scipy {succ['scipy']}/{n}; velm fails where scipy "
          f"succeeds {len(velm_only_fail)}; false successes velm {len(false['velm'])}, scipy "
          f"{len(false['scipy'])} (at 100 tol); time velm/scipy median {med:.2g}, total {tot:.2g}")


if __name__ == "__main__":
    main()
