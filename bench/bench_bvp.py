"""One boundary-layer problem solved to a maximum error of 1e-8, three ways in
one run: on a graded mesh of velm Lobatto elements with a sparse direct
solve, with velm.solve_bvp and with scipy.integrate.solve_bvp (the same call,
guess and functions). Prints the unknowns and the time of each.

    eps y'' + y' = 0 on (0, 1), y(0) = 0, y(1) = 1, eps = 1e-3,
    y = (1 - exp(-x / eps)) / (1 - exp(-1 / eps)).

    build/default/tests/python/venv/bin/python bench/bench_bvp.py
"""
import functools
import timeit

import numpy as np
import scipy.sparse as sp
from scipy.integrate import solve_bvp
from scipy.sparse.linalg import spsolve

import velm

EPS = 1e-3
GOAL = 1e-8
t = np.linspace(0, 1, 20001)
exact = -np.expm1(-t / EPS) / -np.expm1(-1 / EPS)


def velm_solve(elements=20, n=8):
    breaks = np.concatenate([[0.0], np.logspace(np.log10(EPS / 4), 0, elements)])
    M = velm.mesh(breaks, n, "lobatto")
    N = len(M.x)
    S = (EPS * M.D2 + M.D1).tolil()
    inner = np.flatnonzero(np.isin(M.x, breaks[1:-1]))
    S[inner] = M.J
    S[0] = sp.csr_array(([1.0], ([0], [0])), shape=(1, N))
    S[N - 1] = sp.csr_array(([1.0], ([0], [N - 1])), shape=(1, N))
    rhs = np.zeros(N)
    rhs[-1] = 1.0
    y = spsolve(S.tocsc(), rhs)
    return M, y


def scipy_solve(tol, solver=solve_bvp):
    x0 = np.linspace(0, 1, 11)
    y0 = np.vstack([x0, np.ones_like(x0)])
    return solver(lambda x, y: np.vstack([y[1], -y[1] / EPS]),
                  lambda ya, yb: np.array([ya[0], yb[0] - 1.0]), x0, y0, tol=tol,
                  max_nodes=1_000_000)


def smallest_tol(solver):
    """The loosest tol of 1e-6 .. 1e-10 whose solution is within GOAL."""
    for tol in (1e-6, 1e-7, 1e-8, 1e-9, 1e-10):
        sol = scipy_solve(tol, solver)
        error = np.max(np.abs(sol.sol(t)[0] - exact))
        if sol.success and error <= GOAL:
            break
    return tol, sol, error


def best(call, repeat=7):
    number = 1
    return min(timeit.repeat(call, number=number, repeat=repeat)) / number


M, y = velm_solve()
velm_error = np.max(np.abs(velm.mesh_interp(M, t) @ y - exact))
velm_time = best(velm_solve)

tol, sol, scipy_error = smallest_tol(solve_bvp)
scipy_time = best(lambda: scipy_solve(tol), repeat=3)
# velm's tol on the error alone, the solve these figures have measured.
velm_solve_bvp = functools.partial(velm.solve_bvp, residual_tol=0)
ours_tol, ours, ours_error = smallest_tol(velm_solve_bvp)
ours_time = best(lambda: scipy_solve(ours_tol, velm_solve_bvp))

print(f"eps y'' + y' = 0, eps = {EPS:g}, to a maximum error of {GOAL:g} (on 20001 points)")
print(f"  velm mesh + spsolve  {len(M.x):7d} unknowns  error {velm_error:.1e}  {velm_time * 1e3:8.2f} ms")
print(f"  velm solve_bvp       {2 * len(ours.x):7d} unknowns  error {ours_error:.1e}  "
      f"{ours_time * 1e3:8.2f} ms  (tol = {ours_tol:g}, {len(ours.degrees)} elements, "
      f"degrees {ours.degrees.min()} to {ours.degrees.max()})")
print(f"  scipy solve_bvp      {2 * len(sol.x):7d} unknowns  error {scipy_error:.1e}  "
      f"{scipy_time * 1e3:8.2f} ms  (tol = {tol:g}, {len(sol.x)} mesh points x 2)")
print(f"  velm is {scipy_time / velm_time:.1f} times faster with "
      f"{2 * len(sol.x) / len(M.x):.1f} times fewer unknowns")
