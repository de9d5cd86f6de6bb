"""Boundary-value problems from poor guesses: velm's solve_bvp with and without
its homotopy (the fallback after Newton's method fails from the guess), and
scipy's solve_bvp run on the same problems as a peer.

    build/default/tests/python/venv/bin/python bench/bvp_poor_guess.py

(the module the build's tests install). Every problem starts from the
straight line between its boundary values (zero for Bratu's) on 2 or 11
equally spaced points, tol 1e-3 and velm's default limits (1000 nodes, 60
meshes; scipy gets 100000 nodes). Each velm cell: status (0 success, 1 node
limit, 4 Newton's method did not converge) / seconds (best of three) /
Newton iterations / nodes / the largest true error over 2001 points where
the solution is known in closed form; scipy's: status / seconds / nodes /
error.
"""
import argparse
import math
import time
import warnings

import numpy as np
import scipy.integrate

import velm


def logcosh(z):
    z = np.abs(z)
    return z + np.log1p(np.exp(-2 * z)) - math.log(2)


def corner(eps, A=1.0, B=1.0):
    """eps y'' = 1 - y'^2, y(0) = A, y(1) = B (|B - A| < 1), from the straight
    line: y = eps log cosh((x - c) / eps) + d, the corner at c."""
    lo, hi = 0.0, 1.0  # B - A falls as c rises
    gap = lambda c: eps * (logcosh((1 - c) / eps) - logcosh(c / eps)) - (B - A)
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if gap(mid) > 0 else (lo, mid)
    c = 0.5 * (lo + hi)
    d = A - eps * logcosh(c / eps)
    fun = lambda x, y: np.vstack([y[1], (1 - y[1] ** 2) / eps])
    bc = lambda ya, yb: np.array([ya[0] - A, yb[0] - B])
    exact = lambda x: eps * logcosh((x - c) / eps) + d
    guess = lambda x: np.vstack([A + (B - A) * x, (B - A) * np.ones_like(x)])
    return fun, bc, guess, exact


def burgers(eps):
    """eps y'' = y y', y(0) = 1, y(1) = -1: y = -A tanh(A (x - 1/2) / (2 eps))."""
    A = 1.0
    for _ in range(200):
        A = 1 / math.tanh(A / (4 * eps))
    fun = lambda x, y: np.vstack([y[1], y[0] * y[1] / eps])
    bc = lambda ya, yb: np.array([ya[0] - 1, yb[0] + 1])
    exact = lambda x: -A * np.tanh(A * (x - 0.5) / (2 * eps))
    return fun, bc, lambda x: np.vstack([1 - 2 * x, -2 * np.ones_like(x)]), exact


def shock(eps):
    """eps y'' + y y' - y = 0, y(0) = -1, y(1) = 1: outer y = x - 1 and y = x, a
    shock at x = 1/2 (no closed form)."""
    fun = lambda x, y: np.vstack([y[1], (y[0] - y[0] * y[1]) / eps])
    bc = lambda ya, yb: np.array([ya[0] + 1, yb[0] - 1])
    return fun, bc, lambda x: np.vstack([2 * x - 1, 2 * np.ones_like(x)]), None


def bratu(lam):
    """y'' + lam e^y = 0, y(0) = y(1) = 0, from y = 0 (the lower branch)."""
    fun = lambda x, y: np.vstack([y[1], -lam * np.exp(y[0])])
    bc = lambda ya, yb: np.array([ya[0], yb[0]])
    return fun, bc, lambda x: np.zeros((2, x.size)), None


def troesch(mu):
    """y'' = mu sinh(mu y), y(0) = 0, y(1) = 1, from y = x."""
    fun = lambda x, y: np.vstack([y[1], mu * np.sinh(mu * y[0])])
    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1])
    return fun, bc, lambda x: np.vstack([x, np.ones_like(x)]), None


PROBLEMS = [("corner 1, 1", corner, [1e-2, 1e-3, 1e-4]),
            ("corner 1, 1.5", lambda e: corner(e, 1, 1.5), [1e-2, 1e-3, 1e-4]),
            ("corner 1, 0.2", lambda e: corner(e, 1, 0.2), [1e-2, 1e-3, 1e-4]),
            ("burgers", burgers, [1e-1, 3e-2, 1e-2, 3e-3]),
            ("shock", shock, [1e-1, 1e-2, 1e-3]),
            ("bratu", bratu, [3.0, 3.5, 3.51]),
            ("troesch", troesch, [10.0, 20.0, 30.0, 40.0])]


def best_of(k, run):
    best, out = math.inf, None
    for _ in range(k):
        t = time.perf_counter()
        out = run()
        best = min(best, time.perf_counter() - t)
    return best, out


def row(name, value, solver, points):
    fun, bc, guess, truth = solver
    x = np.linspace(0, 1, points)
    y = guess(x)
    cells = [name, "%g" % value, str(points)]
    for method in ("velm-off", "velm-on", "scipy"):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            if method == "scipy":
                run = lambda: scipy.integrate.solve_bvp(fun, bc, x, y, tol=1e-3, max_nodes=100000)
            else:
                run = lambda: velm.solve_bvp(fun, bc, x, y, tol=1e-3,
                                             homotopy=method == "velm-on")
            t, r = best_of(3, run)
        err = "-"
        if truth is not None and r.status == 0:
            xs = np.linspace(0, 1, 2001)
            err = "%.1e" % np.max(np.abs(r.sol(xs)[0] - truth(xs)))
        if method == "scipy":
            cells.append("%d / %.3f / %d / %s" % (r.status, t, r.x.size, err))
        else:
            cells.append("%d / %.3f / %d / %d / %s" % (r.status, t, r.niter, r.x.size, err))
    return cells


def main():
    argparse.ArgumentParser(description=__doc__.splitlines()[0]).parse_args()
    head = ["problem", "value", "points", "velm, homotopy off", "velm, homotopy on", "scipy"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for name, make, values in PROBLEMS:
        for v in values:
            for points in (2, 11):
                print("| " + " | ".join(row(name, v, make(v), points)) + " |", flush=True)


if __name__ == "__main__":
    main()
