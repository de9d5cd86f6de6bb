"""Fixed in 0.8.0 (a lowering must leave a fifth of the coarsening margin): all three now converge, 731, 1409 and 2835 nodes. Kept as a check; the history follows.

velm.solve_bvp's mesh alternates between two meshes until its 60 meshes
are spent, on a smooth forced problem (status 5); scipy solves it.

    u'' = u + u^3 / 10 - w^2 sin(w x), u(0) = 0, u(1) = 1, w = 300,
    tol = 1e-6, max_nodes = 1e6, the analytic fun_jac; first mesh 11 points
    with the straight-line guess, or 151 points (3 a period).

From 11 points, from mesh 10 on (62 elements) the lines alternate between
"0 split, 3 raised, 1 lowered" at 711 nodes (estimate 1.68 tol) and
"0 split, 1 raised, 3 lowered" at 715 (3.29 tol) until mesh 60: status 5.
From 151 points (3 a period) status 5 on 1207 nodes, and w = 1000 from 11
points status 5 on 2807. scipy converges on all three. (Measured on main 0c9e21b and
ef91ba5; on ed4e30e the cycle was the same, 736 and 737 nodes, and the
151-point start and w = 1000 converged.)

    build/default/tests/python/venv/bin/python bench/repro_bvp_mesh_cycle.py
"""
import numpy as np
from scipy.integrate import solve_bvp as scipy_solve_bvp

import velm

for w, m in ((300, 11), (300, 151), (1000, 11)):
    fun = lambda x, y: np.vstack([y[1], y[0] + 0.1 * y[0] ** 3 - w * w * np.sin(w * x)])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 0] = 1.0 + 0.3 * y[0] ** 2
        return J

    bc = lambda ya, yb: np.array([ya[0], yb[0] - 1.0])
    x = np.linspace(0, 1, m)
    y = np.vstack([x, np.ones_like(x)])
    r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-6, max_nodes=10 ** 6,
                       verbose=2 if (w, m) == (300, 11) else 0)
    s = scipy_solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-6, max_nodes=10 ** 6)
    print(f"w = {w}, {m} first points: velm status {r.status} on {len(r.x)} nodes "
          f"(niter {r.niter}); scipy status {s.status} on {len(s.x)} points")
