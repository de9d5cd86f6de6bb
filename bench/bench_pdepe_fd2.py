"""velm::pdepe against the method of lines with second-order finite
differences and scipy's BDF, on the three problems of
bench/pdepe_problems.py (sphere, reactor, burgers).

velm's side is the C++ benchmark (build/default/bench/velm_bench_pdepe,
run here, or its saved output with --velm FILE); the finite differences
(FD2) run here. Both sides use one rule for their time tolerance: a first
solve at a tight tolerance (velm 1e-13, FD2 1e-11) gives the space error
e; the timed solves use rtol = atol = e / 100, and their error is the one
the time goal uses. The error is the largest |u - u_ref| over the output
points (101 equal points; 1001 for burgers) and the four output times; the
unknowns are the nodes, boundary nodes included (one component).

Tables, per problem:
  FD2        N + 1 nodes: the space error, the timed solve's tolerance, its
             error and its time (best of --repeat).
  velm       each case of the C++ benchmark beside FD2 at the same number of
             unknowns (both space errors, and their ratio: goal 1 asks for
             at least 100 on the smooth problems, sphere and reactor), and
             velm's time beside the time FD2 needs for an error 10 times
             velm's (log-log interpolation between the FD2 rows, '~' where
             it is extrapolated past the finest; goal 2 asks for velm to be
             faster). With --python, velm.pdepe called from Python on the same
             case at the same tolerance (vectorized numpy callbacks): its
             time and error (which should be the C++ error: the same core).

    taskset -c 13 /usr/bin/python3 bench/bench_pdepe_fd2.py
    ... bench/bench_pdepe_fd2.py --case reactor
    ... bench/bench_pdepe_fd2.py --velm velm.txt     # velm_bench_pdepe's saved output
    ... bench/bench_pdepe_fd2.py --max-n 8192        # a shorter FD2 sweep
    ... bench/bench_pdepe_fd2.py --save-fd2 fd2.json # keep the FD2 rows, and
    ... bench/bench_pdepe_fd2.py --load-fd2 fd2.json # compare a new velm run with them
    ... bench/bench_pdepe_fd2.py --markdown          # the tables in markdown
    build/default/tests/python/venv/bin/python bench/bench_pdepe_fd2.py --python
                              # velm.pdepe from Python as well, with numpy callbacks
"""
import argparse
import json
import math
import os
import subprocess
import sys
import time
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import pdepe_problems as P  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(HERE, "..", "build", "default", "bench", "velm_bench_pdepe")
FD_TIGHT = 1e-11
SWEEP = {"sphere": (16, 65536), "reactor": (64, 65536), "burgers": (256, 32768)}
SMOOTH = ("sphere", "reactor")


def best_time(f, repeat, budget=60.0):
    """The best of `repeat` timings of f(), fewer once they take `budget` s."""
    best, spent = float("inf"), 0.0
    for i in range(repeat):
        t0 = time.perf_counter()
        f()
        dt = time.perf_counter() - t0
        best = min(best, dt)
        spent += dt
        if spent > budget:
            break
    return best


def fd2_row(name, N, repeat, ref):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            v, _ = P.fd2_solve(name, N, FD_TIGHT)
            e0 = P.error(name, v, ref)
        except RuntimeError:
            return dict(N=N, nodes=N + 1, e0=math.inf, rtol=math.nan, err=math.inf,
                        time=math.nan)
        rtol = min(max(e0 / 100, 1e-12), 1e-3)
        out = {}

        def once():
            out["v"], _ = P.fd2_solve(name, N, rtol)

        t = best_time(once, repeat)
        return dict(N=N, nodes=N + 1, e0=e0, rtol=rtol, err=P.error(name, out["v"], ref), time=t)


def velm_rows(name, path):
    if path:
        text = open(path).read()
    else:
        if not os.path.exists(BIN):
            sys.exit(f"{BIN} is not built: cmake --build build/default --target velm_bench_pdepe")
        text = subprocess.run([BIN, "--case", name], check=True, capture_output=True,
                              text=True).stdout
    rows = []
    for line in text.splitlines():
        f = line.split()
        if not f or f[0].startswith("#") or f[0] != name:
            continue
        rows.append(dict(degree=int(f[1]), elements=int(f[2]), outlet=int(f[3]),
                         nodes=int(f[4]), adapt=f[5], rtol=float(f[6]), e0=float(f[7]),
                         err=float(f[8]), time=float(f[9]) / 1e3, steps=int(f[10]),
                         ok=f[-1] == "ok"))
    return rows


def time_for(sweep, target):
    """FD2's time for an error <= target, from its (error, time) rows:
    (time, extrapolated?)."""
    pts = sorted((r["err"], r["time"]) for r in sweep if math.isfinite(r["err"]))
    if not pts:
        return math.nan, True
    errs = np.array([p[0] for p in pts])
    times = np.array([p[1] for p in pts])
    # the cheapest row that meets the target, and the most accurate one that does not
    ok = errs <= target
    if ok.all():
        return float(times[np.argmax(errs)]), False  # the coarsest row already meets it
    if ok.any():
        i = np.argmax(np.where(ok, errs, -1))        # the largest error that meets it
        j = np.argmin(np.where(~ok, errs, np.inf))   # the smallest that does not
        le, lt = np.log(errs[[i, j]]), np.log(times[[i, j]])
        if le[0] == le[1]:
            return float(times[i]), False
        lt_target = lt[0] + (lt[1] - lt[0]) * (math.log(target) - le[0]) / (le[1] - le[0])
        return float(min(math.exp(lt_target), times[i])), False
    # past the finest row: the slope of the two most accurate rows
    le, lt = np.log(errs[:2]), np.log(times[:2])
    slope = (lt[1] - lt[0]) / (le[1] - le[0]) if le[1] != le[0] else -1.0
    return float(math.exp(lt[0] + slope * (math.log(target) - le[0]))), True


def print_table(headers, rows, markdown, head=True):
    """Right-aligned columns, or a markdown table."""
    if markdown:
        print("| " + " | ".join(headers) + " |")
        print("|" + "---|" * len(headers))
        for r in rows:
            print("| " + " | ".join(r) + " |")
        return
    w = [max(len(h), 13 if h == "mesh" else 9) for h in headers]
    if head:
        line = " ".join(f"{h:>{w[i]}s}" for i, h in enumerate(headers))
        print(line)
        print("-" * len(line))
    for r in rows:
        print(" ".join(f"{c:>{w[i]}s}" for i, c in enumerate(r)), flush=True)


def fmt_time(t):
    return f"{1e3 * t:.1f}" if math.isfinite(t) else "-"


def run_case(name, args, cache):
    ref = P.reference(name)
    saved = {int(k): v for k, v in cache.get(name, {}).items()}
    vr = velm_rows(name, args.velm)
    lo, hi = SWEEP[name]
    hi = min(hi, args.max_n)
    sweepN = []
    N = lo
    while N <= hi:
        sweepN.append(N)
        N *= 2
    fd = {}
    print(f"\n## {name}: FD2 + BDF (tight rtol {FD_TIGHT:g}; timed at rtol = space error / 100)")
    rows = []
    for N in sweepN:
        r = saved[N] if N in saved else fd2_row(name, N, args.repeat, ref)
        fd[N] = r
        rows.append([str(r["nodes"]), f"{r['e0']:.3e}", f"{r['rtol']:.1e}", f"{r['err']:.3e}",
                     fmt_time(r["time"])])
        if not args.markdown:
            print_table(["nodes", "space error", "rtol", "error", "time ms"], rows[-1:],
                        False, head=len(rows) == 1)
    if args.markdown:
        print_table(["nodes", "space error", "rtol", "error", "time ms"], rows, True)
    sweep = list(fd.values())
    # FD2 at velm's unknowns
    for v in vr:
        N = v["nodes"] - 1
        if N not in fd:
            fd[N] = saved[N] if N in saved else fd2_row(name, N, 1, ref)
    cache[name] = {str(k): v for k, v in fd.items()}
    print(f"\n## {name}: velm against FD2 (equal unknowns: space errors; time: FD2's for "
          f"10 x velm's error)")
    summary, rows = [], []
    py = []  # velm from Python: (time, error) per row
    if args.python:
        for v in vr:
            kw = dict(outlet=v["outlet"])
            if v["adapt"] != "-":
                tol, between = v["adapt"].split("/")
                kw.update(adapt_tol=float(tol), between=int(between))
            out = {}

            def once():
                out["v"], out["r"] = P.velm_solve(name, v["degree"], v["elements"], v["rtol"],
                                                  **kw)

            t = best_time(once, args.repeat, budget=10.0)
            py.append((t, P.error(name, out["v"], ref) if out["r"].success else math.inf))
    for k, v in enumerate(vr):
        f = fd[v["nodes"] - 1]
        ratio = f["e0"] / v["e0"] if v["e0"] > 0 else math.inf
        t_fd, extrap = time_for(sweep, 10 * v["err"])
        speed = t_fd / v["time"] if v["time"] > 0 else math.inf
        mesh = ("adapt " + v["adapt"]) if v["adapt"] != "-" else (
            f"outlet {v['outlet']}" if v["outlet"] else "equal")
        rows.append([str(v["degree"]), str(v["elements"]), mesh, str(v["nodes"]),
                     f"{v['e0']:.2e}", f"{f['e0']:.2e}", f"{ratio:.1e}", f"{v['err']:.2e}",
                     fmt_time(v["time"]), ("~" if extrap else "") + fmt_time(t_fd),
                     f"{speed:.1f}" + ("" if v["ok"] else " (velm failed)")]
                    + ([fmt_time(py[k][0]), f"{py[k][1]:.2e}"] if py else []))
        summary.append((ratio, speed, extrap, v))
    print_table(["degree", "elements", "mesh", "nodes", "velm space", "FD2 space", "ratio",
                 "velm error", "velm ms", "FD2 ms for 10x", "speed-up"]
                + (["Python ms", "Python error"] if py else []), rows, args.markdown)
    if name in SMOOTH:
        g1 = sum(1 for r, *_ in summary if r >= 100)
        g2 = sum(1 for _, s, _, _ in summary if s > 1)
        g2x = sum(1 for _, s, e, _ in summary if s > 1 and e)
        print(f"\n{name}: goal 1 (space error at least 100 times smaller at equal unknowns) "
              f"in {g1} of {len(summary)} cases; goal 2 (faster than FD2 at 10 times the "
              f"error) in {g2} of {len(summary)} ({g2x} of these against an extrapolated "
              f"FD2 time)")
        fails = [v for r, *_, v in summary if r < 100]
        for v in fails:
            print(f"  goal 1 not met: degree {v['degree']}, {v['elements']} elements, "
                  f"{v['nodes']} nodes")
        fails = [v for _, s, _, v in summary if not s > 1]
        for v in fails:
            print(f"  goal 2 not met: degree {v['degree']}, {v['elements']} elements, "
                  f"{v['nodes']} nodes")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--case", choices=P.CASES, default=None)
    ap.add_argument("--velm", default=None, help="velm_bench_pdepe's saved output")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--max-n", type=int, default=1 << 17)
    ap.add_argument("--markdown", action="store_true", help="the tables in markdown")
    ap.add_argument("--python", action="store_true",
                    help="velm.pdepe from Python too, at each row's rtol (the build's venv)")
    ap.add_argument("--save-fd2", default=None, help="write the FD2 rows to this JSON file")
    ap.add_argument("--load-fd2", default=None, help="take the FD2 rows from this JSON file")
    args = ap.parse_args()
    cache = json.load(open(args.load_fd2)) if args.load_fd2 else {}
    for name in ([args.case] if args.case else P.CASES):
        run_case(name, args, cache)
    if args.save_fd2:
        with open(args.save_fd2, "w") as f:
            json.dump(cache, f, indent=1)


if __name__ == "__main__":
    main()
