"""velm.solve_bvp keeps most of a fine first mesh: from 1001 equal points it
ends with 5 times the nodes it needs from 11, from a graded start 200 times.

    eps u'' + u' = 0, u(0) = 0, u(1) = 1, eps = 1e-3, tol = 1e-8, fun_jac given:
    from 11 points 83 nodes, from 1001 points 387 nodes (85 elements);
    eps u'' + u u' = 0, u = tanh(x / 5e-3), from 11 points 79 nodes, from
    the exact solution on ~4000 graded points 15997 nodes (3999 elements
    of degree 4: not one merged). (Measured on main 0c9e21b and ef91ba5; on ed4e30e
    the 1001-point start ended with 2083 nodes.)

    build/default/tests/python/venv/bin/python bench/repro_bvp_no_coarsening.py
"""
import numpy as np

import velm

eps = 1e-3
fun = lambda x, y: np.vstack([y[1], -y[1] / eps])


def jac(x, y):
    J = np.zeros((2, 2, x.size))
    J[0, 1] = 1.0
    J[1, 1] = -1.0 / eps
    return J


bc = lambda ya, yb: np.array([ya[0], yb[0] - 1.0])
for m in (11, 1001):
    x = np.linspace(0, 1, m)
    r = velm.solve_bvp(fun, bc, x, np.vstack([x, np.ones_like(x)]), fun_jac=jac, tol=1e-8,
                       max_nodes=100000)
    print(f"eps u'' + u' = 0 from {m} points: status {r.status}, {len(r.x)} nodes, "
          f"{len(r.breaks) - 1} elements, degrees {r.degrees.min()}-{r.degrees.max()}")

w = 5e-3
fun2 = lambda x, y: np.vstack([y[1], -y[0] * y[1] / (w / 2)])
bc2 = lambda ya, yb: np.array([ya[0], yb[0] - np.tanh(1 / w)])
for x in (np.linspace(0, 1, 11),
          np.unique(np.concatenate([np.geomspace(1e-2 * w, 1, 3000), np.linspace(0, 1, 1001)]))):
    y = np.vstack([np.tanh(x / w), (1 - np.tanh(x / w) ** 2) / w]) if x.size > 11 else \
        np.vstack([x, np.ones_like(x)])
    r = velm.solve_bvp(fun2, bc2, x, y, tol=1e-8, max_nodes=100000)
    print(f"eps u'' + u u' = 0 from {x.size} points: status {r.status}, {len(r.x)} nodes, "
          f"{len(r.breaks) - 1} elements")
