"""Folds located by velm.continuation against high-precision references.

    build/default/tests/python/venv/bin/python bench/bench_folds.py [--quick]

For each problem, tolerance (1e-3 .. 1e-12) and with or without fun_jac and
bc_jac: the largest relative error of its folds against the references below
(nan: not all located), the branch's status (0 success, 1 the most points,
4 the step below its minimum, 5 a fold not located), its points and time, and
MIN where it stopped with the step below its minimum.
Prints a table per problem and the count of step-minimum stops.

The references (mpmath, 24-30 digits; bench/fold_references.py recomputes them):
  bratu      y'' + lam e^y = 0, y(0) = y(1) = 0: lam* = 8 z^2 / cosh^2 z with
             z tanh z = 1.
  neumann    the same with y'(0) = 0 (from an 11-point mesh): the half of a slab
             twice as wide, lam* / 4.
  fk_sphere  y'' + (2/x) y' + lam e^y = 0, y'(0) = 0, y(1) = 0: with w the
             isothermal Emden function (w'' + 2 w'/t + e^w = 0, w(0) = w'(0) = 0)
             lam = T^2 e^w(T), largest where T w'(T) = -2.
  lh_sphere  y'' + (2/x) y' = phi^2 y / (1 + 30 y)^2, y'(0) = 0, y(1) = 1: shooting
             from the centre value c in t = phi x; a fold where y(T) = 1 and dy/dc = 0.
"""
import sys
import time

import numpy as np
import velm

REFERENCES = {
    "bratu": [3.51383071912516120620783709324],
    "neumann": [0.87845767978129030155195927331],
    "fk_sphere": [3.321992118339823988416478082],
    "lh_sphere": [46.9144357781094067799608, 44.6171965574378881404615],
}
S_SPHERE = np.array([[0.0, 0.0], [0.0, -2.0]])


def exp_problem(sign, neumann):
    """y'' = sign lam e^y (sign -1), the first residual y(0) or y'(0)."""
    def fun(x, y, p):
        return np.vstack([y[1], sign * p[0] * np.exp(y[0])])

    def fun_jac(x, y, p):
        N = x.size
        dfdy = np.zeros((2, 2, N))
        dfdy[0, 1] = 1
        dfdy[1, 0] = sign * p[0] * np.exp(y[0])
        dfdp = np.zeros((2, 1, N))
        dfdp[1, 0] = sign * np.exp(y[0])
        return dfdy, dfdp

    first = 1 if neumann else 0

    def bc(ya, yb, p):
        return np.array([ya[first], yb[0]])

    def bc_jac(ya, yb, p):
        dya = np.zeros((2, 2))
        dyb = np.zeros((2, 2))
        dya[0, first] = 1
        dyb[1, 0] = 1
        return dya, dyb, np.zeros((2, 1))

    return fun, bc, fun_jac, bc_jac


def lh_problem(K=30.0):
    def fun(x, y, p):
        q = 1 + K * y[0]
        return np.vstack([y[1], p[0] ** 2 * y[0] / q ** 2])

    def fun_jac(x, y, p):
        N = x.size
        q = 1 + K * y[0]
        dfdy = np.zeros((2, 2, N))
        dfdy[0, 1] = 1
        dfdy[1, 0] = p[0] ** 2 * (1 - K * y[0]) / q ** 3
        dfdp = np.zeros((2, 1, N))
        dfdp[1, 0] = 2 * p[0] * y[0] / q ** 2
        return dfdy, dfdp

    def bc(ya, yb, p):
        return np.array([ya[1], yb[0] - 1])

    def bc_jac(ya, yb, p):
        dya = np.zeros((2, 2))
        dyb = np.zeros((2, 2))
        dya[0, 1] = 1
        dyb[1, 0] = 1
        return dya, dyb, np.zeros((2, 1))

    return fun, bc, fun_jac, bc_jac


def problems():
    """name -> (functions, first mesh, y0, lam0, span, S, max_points)."""
    x5, x11 = np.linspace(0, 1, 5), np.linspace(0, 1, 11)
    zero = np.zeros((2, 5))
    one = np.vstack([np.ones(5), np.zeros(5)])
    # The Frank-Kamenetskii sphere's upper branch winds about lam = 2 without
    # end: 40 points pass its first fold, the one compared.
    return {
        "bratu": (exp_problem(-1, False), x5, zero, 0.1, (0.05, 4.0), None, 400),
        "neumann": (exp_problem(-1, True), x11, np.zeros((2, 11)), 0.1, (0.05, 1.0), None, 400),
        "fk_sphere": (exp_problem(-1, True), x5, zero, 0.1, (0.05, 4.0), S_SPHERE, 40),
        "lh_sphere": (lh_problem(), x5, one, 0.1, (0.05, 300.0), S_SPHERE, 400),
    }


def run(name, tol, jac):
    (fun, bc, fun_jac, bc_jac), x, y0, lam0, span, S, most = problems()[name]
    start = time.perf_counter()
    r = velm.continuation(fun, bc, x, y0, [lam0], p_span=span, tol=tol, S=S,
                          fun_jac=fun_jac if jac else None, bc_jac=bc_jac if jac else None,
                          max_nodes=100000, max_points=most)
    seconds = time.perf_counter() - start
    refs = REFERENCES[name]
    err = np.nan
    if len(r.folds) >= len(refs) and all(r.fold_located[:len(refs)]):
        err = max(abs(f / ref - 1) for f, ref in zip(r.folds, refs))
    minimum = "fell below its minimum" in r.message
    return r.status, err, minimum, seconds, len(r.lam)


def main():
    quick = "--quick" in sys.argv
    tols = [1e-6, 1e-8, 1e-10, 1e-12] if quick else [10.0 ** -e for e in range(3, 13)]
    stops = 0
    runs = 0
    for name in REFERENCES:
        print(f"\n{name}: fold relative error (status, points, seconds)")
        print(f"{'tol':>8} | {'differences':>34} | {'fun_jac, bc_jac':>34}")
        for tol in tols:
            cells = []
            for jac in (False, True):
                status, err, minimum, seconds, points = run(name, tol, jac)
                runs += 1
                stops += minimum
                mark = " MIN" if minimum else ""
                cells.append(f"{err:9.2e} (s{status}, {points:3d} pts, {seconds:5.2f} s){mark}")
            print(f"{tol:8.0e} | {cells[0]:>34} | {cells[1]:>34}")
            sys.stdout.flush()
    print(f"\nstep-minimum stops: {stops} of {runs} branches")


if __name__ == "__main__":
    main()
