"""velm.solve_bvp refined every element of the mesh, on every mesh, for an
interior layer narrower than 3e-5, and ran out of nodes (now fixed).

    eps u'' + x u' = 0 on [-1, 1], u(-1) = -1, u(1) = 1, u = erf(x / w) / erf(1 / w),
    w = sqrt(2 eps), tol = 1e-8, max_nodes = 1e5, 11 points, the guess u = x.

Fixed on main ef91ba5 (refinement of only the least resolved elements):
w = 3e-5, 2e-5 and 1e-5 converge on 233, 205 and 213 nodes; kept as a
check. On ed4e30e: w = 3e-5 converged on 21861 nodes; w = 2e-5, 1.5e-5 and
1e-5 stopped with status 1 at 81921 nodes: every one of the 12 meshes split
every element (10, 20, 40, ... 20480 elements, all of degree 4), the
estimate staying near 3.5e8 tol; with max_nodes = 1e6, w = 1e-5 converged
on 34175 nodes.

    build/default/tests/python/venv/bin/python bench/repro_bvp_uniform_refinement.py
"""
import numpy as np
from scipy.special import erf

import velm

for w, max_nodes, verbose in ((3e-5, 100000, 0), (2e-5, 100000, 0), (1e-5, 100000, 2),
                              (1e-5, 1000000, 0)):
    eps = w * w / 2
    fun = lambda x, y: np.vstack([y[1], -x * y[1] / eps])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 1] = -x / eps
        return J

    bc = lambda ya, yb: np.array([ya[0] + 1.0, yb[0] - 1.0])
    x = np.linspace(-1, 1, 11)
    y = np.vstack([x, np.ones_like(x)])
    r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-8, max_nodes=max_nodes, verbose=verbose)
    t = np.unique(np.concatenate([np.linspace(-1, 1, 20001), np.linspace(-50 * w, 50 * w, 20001)]))
    err = np.max(np.abs(r.sol(t)[0] - erf(t / w) / erf(1 / w)))
    print(f"w = {w:g}, max_nodes = {max_nodes}: status {r.status}, {len(r.x)} nodes, "
          f"{len(r.breaks) - 1} elements, degrees {r.degrees.min()}-{r.degrees.max()}, "
          f"max |u - u_true| {err:.2g}")
