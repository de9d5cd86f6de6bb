"""The share of velm.solve_bvp's time spent in the user's Python function.

n components (n/2 pairs u_i, v_i = u_i') of a forced nonlinear problem,

    u_i'' = u_i + u_i^3 / 10 - w_i^2 sin(w_i x),  u_i(0) = 0, u_i(1) = 1,
    w_i = w (1 + i / n),

whose oscillations make the mesh grow with w: the number of points N is
set through w (the first mesh has about 3 points a period, a linear
guess). fun is vectorised as a user would write it, a few numpy ufuncs per
component over all points at once (all components in one expression, or
with --rows a row per component and np.vstack); fun_jac (when given)
fills scipy's (n, n, N) array. The time inside fun (and fun_jac) over the whole
solve's time, best of 3 runs, with differences (fun only) and with fun_jac;
scipy's share on the same problems alongside (the smaller ones).

    taskset -c 3 build/default/tests/python/venv/bin/python bench/bvp_overhead.py
    ... bench/bvp_overhead.py --rows    # fun builds a row per component
"""
import functools
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402
from scipy.integrate import solve_bvp as scipy_solve_bvp  # noqa: E402

import velm  # noqa: E402


ROWS = False


def make(n, w):
    m = n // 2
    wi = w * (1.0 + np.arange(m) / n)
    w2 = wi * wi
    spent = [0.0]

    def fun(x, y):
        t0 = time.perf_counter()
        if ROWS:  # a row per component, as the equations read
            rows = []
            for i in range(m):
                u = y[2 * i]
                rows += [y[2 * i + 1], u + 0.1 * u ** 3 - w2[i] * np.sin(wi[i] * x)]
            f = np.vstack(rows)
        else:
            u = y[0::2]
            f = np.empty_like(y)
            f[0::2] = y[1::2]
            f[1::2] = u + 0.1 * u ** 3 - w2[:, None] * np.sin(wi[:, None] * x)
        spent[0] += time.perf_counter() - t0
        return f

    def fun_jac(x, y):
        t0 = time.perf_counter()
        J = np.zeros((n, n, x.size))
        i = np.arange(m)
        J[2 * i, 2 * i + 1] = 1.0
        J[2 * i + 1, 2 * i] = 1.0 + 0.3 * y[0::2] ** 2
        spent[0] += time.perf_counter() - t0
        return J

    def bc(ya, yb):
        r = np.empty(n)
        r[0::2] = ya[0::2]
        r[1::2] = yb[0::2] - 1.0
        return r

    x = np.linspace(0.0, 1.0, max(11, int(w / 2) + 1))  # ~3 points a period
    y = np.zeros((n, x.size))
    y[0::2] = x
    y[1::2] = 1.0
    return fun, fun_jac, bc, x, y, spent


def measure(solver, n, w, jac, tol, repeat=3):
    best = None
    for i in range(repeat):
        if best is not None and best[0] > 3.0:
            break
        fun, fun_jac, bc, x, y, spent = make(n, w)
        t0 = time.perf_counter()
        r = solver(fun, bc, x, y, fun_jac=fun_jac if jac else None, tol=tol, max_nodes=1_000_000)
        total = time.perf_counter() - t0
        if best is None or total < best[0]:
            best = (total, spent[0], r)
    total, inside, r = best
    return total, inside / total, r


def main():
    global ROWS
    ROWS = "--rows" in sys.argv
    tol = 1e-6
    print(f"u_i'' = u_i + u_i^3/10 - w_i^2 sin(w_i x), tol = {tol:g}, best of 3; "
          "share = time in fun (+ fun_jac) / solve time; fun "
          + ("a row per component (np.vstack)" if ROWS else "over all components at once"))
    print(f"{'n':>3s} {'w':>6s} | {'velm N':>7s} {'n*N':>8s} {'diff: ms':>9s} {'share':>6s} "
          f"{'jac: ms':>8s} {'share':>6s} | {'scipy N':>7s} {'jac: ms':>8s} {'share':>6s}")
    rows = []
    for n in (2, 8, 32):
        for w in (10, 30, 100, 300, 1000, 3000):
            if n * w > 8 * 3000:
                continue
            # velm's tol on the error alone, the solve these figures have measured.
            ours = functools.partial(velm.solve_bvp, residual_tol=0)
            td, sd, rd = measure(ours, n, w, False, tol)
            tj, sj, rj = measure(ours, n, w, True, tol)
            line = (f"{n:3d} {w:6d} | {len(rj.x):7d} {n * len(rj.x):8d} {td * 1e3:9.1f} {sd:6.0%} "
                    f"{tj * 1e3:8.1f} {sj:6.0%}")
            if not (rd.success and rj.success):
                line += f"  (velm status {rd.status}, {rj.status})"
            if n * w <= 8 * 1000:
                ts, ss, rs = measure(scipy_solve_bvp, n, w, True, tol, repeat=1)
                line += f" | {len(rs.x):7d} {ts * 1e3:8.1f} {ss:6.0%}" + ("" if rs.success else " (failed)")
            print(line, flush=True)
            rows.append((n, n * len(rj.x), sd, sj))
    for label, k in (("differences", 2), ("fun_jac", 3)):
        over = sorted(r[1] for r in rows if r[k] > 0.5)
        big = [r[k] for r in rows if r[1] >= 10_000]
        print(f"{label}: share > 50% at n*N = {over if over else 'none'}; at n*N >= 1e4 the "
              f"share is {min(big):.0%} to {max(big):.0%} (goal: > 50%: "
              f"{'met' if min(big) > 0.5 else 'not met'})")

if __name__ == "__main__":
    main()
