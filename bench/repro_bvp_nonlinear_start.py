"""velm.solve_bvp gives up on two nonlinear layer problems from the plain
start (11 equal points, the straight line between the boundary values),
after 4 to 8 meshes, where the same call converges from a better start.

  Burgers:     eps u'' + u u' = 0 on [0, 1], u(0) = 0, u(1) = tanh(1 / w),
               u = tanh(x / w), w = 2 eps.
  Lagerstrom:  eps u'' + u u' - u = g on [0, 1], g = a k (x - x0) sech^2(k (x - x0))
               so that u = x - x0 + a tanh(k (x - x0)) (a = 5/6, x0 = 1/3,
               k = 1 / w, eps = a w / 2): the Lagerstrom-Cole shock at 1/3.

tol = 1e-8, max_nodes = 1e5, the analytic fun_jac. Burgers converges for
w >= 3e-3 and stops with status 4 for w <= 2e-3; Lagerstrom converges for
w = 1e-2 and stops with status 4 for w <= 5e-3 (after "Newton failed: every
element split" on each mesh). From the exact solution sampled on graded
points both converge at every width in 1-2 iterations. scipy fails on
these starts as well. (Measured on main 0c9e21b and ef91ba5; on ed4e30e Lagerstrom
still converged at w = 5e-3.)

    build/default/tests/python/venv/bin/python bench/repro_bvp_nonlinear_start.py
"""
import numpy as np

import velm


def sech2(z):
    e = np.exp(-2.0 * np.abs(z))
    return 4.0 * e / (1.0 + e) ** 2


def burgers(w):
    eps = w / 2
    fun = lambda x, y: np.vstack([y[1], -y[0] * y[1] / eps])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 0] = -y[1] / eps
        J[1, 1] = -y[0] / eps
        return J
    ub = np.tanh(1 / w)
    bc = lambda ya, yb: np.array([ya[0], yb[0] - ub])
    exact = lambda t: np.vstack([np.tanh(t / w), sech2(t / w) / w])
    return fun, jac, bc, exact, 0.0


def lagerstrom(w):
    a, x0, k = 5 / 6, 1 / 3, 1 / w
    eps = a / (2 * k)
    g = lambda x: a * k * (x - x0) * sech2(k * (x - x0))
    fun = lambda x, y: np.vstack([y[1], (g(x) + y[0] - y[0] * y[1]) / eps])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 0] = (1 - y[1]) / eps
        J[1, 1] = -y[0] / eps
        return J
    exact = lambda t: np.vstack([t - x0 + a * np.tanh(k * (t - x0)), 1 + a * k * sech2(k * (t - x0))])
    ua, ub = exact(np.array([0.0, 1.0]))[0]
    bc = lambda ya, yb: np.array([ya[0] - ua, yb[0] - ub])
    return fun, jac, bc, exact, x0


for name, make, widths in (("burgers", burgers, (5e-3, 3e-3, 2e-3, 1e-3, 1e-5)),
                           ("lagerstrom", lagerstrom, (1e-2, 5e-3, 3e-3, 1e-3))):
    for w in widths:
        fun, jac, bc, exact, where = make(w)
        x = np.linspace(0, 1, 11)
        ya, yb = exact(np.array([0.0, 1.0]))[0]
        y = np.vstack([ya + (yb - ya) * x, np.full_like(x, yb - ya)])
        with np.errstate(all="ignore"):
            r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-8, max_nodes=100000)
        s = np.geomspace(w * 1e-2, 1.0, 1500)
        xg = np.unique(np.clip(np.concatenate([where - s, where + s, np.linspace(0, 1, 1001)]), 0, 1))
        r2 = velm.solve_bvp(fun, bc, xg, exact(xg), fun_jac=jac, tol=1e-8, max_nodes=100000)
        print(f"{name:10s} w = {w:7.1e}: plain start status {r.status} ({len(r.x)} nodes, "
              f"niter {r.niter}); from the exact solution status {r2.status} "
              f"({len(r2.x)} nodes, niter {r2.niter})")
