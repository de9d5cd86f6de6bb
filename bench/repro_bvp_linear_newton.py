"""On a linear problem velm.solve_bvp stops with "Newton's method did not
converge" or "the Jacobian of the collocation equations is singular".

    eps u'' - x u' = 0 on [-1, 1], u(-1) = 1, u(1) = 2, tol = 1e-8,
    max_nodes = 1e5, the analytic fun_jac, 11 points, a linear guess;
    u = 3/2 + erfi(x / w) / (2 erfi(1 / w)), w = sqrt(2 eps): a layer of
    width eps at each end, u = 3/2 between.

eps = 4e-3 converges (503 nodes). eps = 1.5e-3 reports success on 23783
nodes on a wrong solution (the false success of
repro_bvp_false_success.py). eps = 1e-4: status 4, Newton's method "did
not converge" after 97 iterations on 20 meshes, although one Newton step
solves a linear problem; eps = 1e-3: status 5 after 60 meshes on 49467
nodes, the estimate 1e8 tol; eps = 3e-4: status 2, a singular Jacobian in
[0.9, 1] on 3253 nodes. Even from the exact solution on 12001 points
graded into both layers, eps = 1e-4 stops with status 2 (singular in
[1, 1]). And at eps = 1e-2, a layer of width 1e-2, tol = 1e-3 runs out of
nodes: from mesh 14 on the estimate stays at 1.63 tol while the mesh
doubles, 167 to 81643 nodes (tol = 1e-4 converges). The continuous
problem is well posed (u = A + B erfi(x / w)). scipy's solver fails on it
too (status 2). (Measured on main 0c9e21b, one OpenBLAS thread.)

    build/default/tests/python/venv/bin/python bench/repro_bvp_linear_newton.py
"""
import numpy as np
from scipy.special import dawsn

import velm


def problem(eps):
    w = np.sqrt(2 * eps)
    z1 = 1 / w

    def exact(t):
        g = np.exp((t / w) ** 2 - z1 ** 2)
        return np.vstack([1.5 + 0.5 * g * dawsn(t / w) / dawsn(z1), 0.5 * g / (w * dawsn(z1))])

    fun = lambda x, y: np.vstack([y[1], x * y[1] / eps])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 1] = x / eps
        return J

    bc = lambda ya, yb: np.array([ya[0] - 1.0, yb[0] - 2.0])
    return fun, jac, bc, exact


for eps in (4e-3, 1.5e-3, 1e-3, 3e-4, 1e-4):
    fun, jac, bc, exact = problem(eps)
    x = np.linspace(-1, 1, 11)
    y = np.vstack([1.5 + 0.5 * x, 0.5 * np.ones_like(x)])
    r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-8, max_nodes=100000,
                       verbose=2 if eps == 1e-3 else 0)
    print(f"eps = {eps:g}: status {r.status}, {len(r.x)} nodes, niter {r.niter}: {r.message}")

fun, jac, bc, exact = problem(1e-2)
x = np.linspace(-1, 1, 11)
y = np.vstack([1.5 + 0.5 * x, 0.5 * np.ones_like(x)])
r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-3, max_nodes=100000)
print(f"eps = 0.01, tol = 1e-3: status {r.status}, {len(r.x)} nodes: {r.message}")

eps = 1e-4
fun, jac, bc, exact = problem(eps)
s = np.geomspace(1e-3 * eps, 1.0, 3000)
x = np.unique(np.concatenate([-1 + s, 1 - s, np.linspace(-1, 1, 6001)]))
r = velm.solve_bvp(fun, bc, x, exact(x), fun_jac=jac, tol=1e-8, max_nodes=100000)
print(f"eps = {eps:g} from the exact solution on {len(x)} graded points: status {r.status}: "
      f"{r.message}")
