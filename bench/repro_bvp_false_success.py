"""Fixed in 0.8.0: no call reports success any more, with either thread count (the LU is LAPACK's own band code, whose bits do not depend on the threads, and equations singular to working precision are no success: status 2 with the reciprocal condition in the message). The problem is a resonant turning point, exponentially ill-conditioned. Kept as a check; the history follows.

velm.solve_bvp reports success on solutions whose true error is 1e4 to
1e8 times tol.

    eps u'' - x u' = 0 on [-1, 1], u(-1) = 1, u(1) = 2 (max_nodes = 1e5, the
    analytic fun_jac, 11 points, a linear guess),
    u = 3/2 + erfi(x / w) / (2 erfi(1 / w)), w = sqrt(2 eps):

a turning point at 0 and a layer at each end. The false successes are
solutions missing one of the two layers: u = 1 or u = 2 on the whole
interior (true 1.5), the whole rise at one end, where u' is twice the true
one or near 0 at the other. Which calls do it depends on the BLAS's
threads:

    OpenBLAS threads  eps     tol    status  nodes  true error  estimated
    1                 1.5e-3  1e-8   0       23783  1e8 tol     5e-9 (u')
    1                 2e-3    1e-6   0        9809  1e6 tol     3e-10
    4                 2e-3    1e-5   0       17871  1e5 tol     2.5e-8
    4                 1.5e-3  1e-4   0        7395  1e4 tol     6e-10

and the same calls with the other thread count stop with status 1 or 4
(one of them, eps = 1.5e-3 at 1e-8 with four threads, on the right
solution). Measured on main 0c9e21b; the cases move with every change of
the solver's marking (on ef91ba5 eps = 1e-3 at 1e-4 did it with both
thread counts, on ed4e30e eps = 2e-3 at 1e-3).

    build/default/tests/python/venv/bin/python bench/repro_bvp_false_success.py
"""
import os
import subprocess
import sys

if os.environ.get("REPRO_CHILD") is None:
    for threads in ("1", "4"):
        env = dict(os.environ, REPRO_CHILD="1")
        env.pop("OPENBLAS_NUM_THREADS", None)
        if threads:
            env["OPENBLAS_NUM_THREADS"] = threads
        print(f"--- OPENBLAS_NUM_THREADS={threads}, on CPUs 6-9", flush=True)
        subprocess.run(["taskset", "-c", "6-9", sys.executable, __file__], env=env, check=True)
    sys.exit(0)

import numpy as np  # noqa: E402
from scipy.special import dawsn  # noqa: E402

import velm  # noqa: E402

for eps, tol in ((1.5e-3, 1e-8), (2e-3, 1e-6), (2e-3, 1e-5), (1.5e-3, 1e-4)):
    w = np.sqrt(2 * eps)
    z1 = 1 / w

    def exact(t):
        g = np.exp((t / w) ** 2 - z1 ** 2)
        return np.vstack([1.5 + 0.5 * g * dawsn(t / w) / dawsn(z1), 0.5 * g / (w * dawsn(z1))])

    fun = lambda x, y: np.vstack([y[1], x * y[1] / eps])
    bc = lambda ya, yb: np.array([ya[0] - 1.0, yb[0] - 2.0])

    def jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1.0
        J[1, 1] = x / eps
        return J
    x = np.linspace(-1, 1, 11)
    y = np.vstack([1.5 + 0.5 * x, 0.5 * np.ones_like(x)])
    r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=tol, max_nodes=100000)
    t = np.unique(np.concatenate([np.linspace(-1, 1, 20001), 1 - np.geomspace(1e-7, 0.1, 2000),
                                  -1 + np.geomspace(1e-7, 0.1, 2000)]))
    Y = exact(t)
    err = np.max(np.abs(r.sol(t) - Y) / (1 + np.abs(Y)))
    print(f"eps = {eps:g}, tol = {tol:g}: status {r.status}, success {r.success}, {len(r.x)} nodes, "
          f"estimated error {r.error}, true error {err:.3g} = {err / tol:.3g} tol")
    print(f"    u(0.99): {r.sol(0.99)[0]:.6f} (true {exact(np.array([0.99]))[0, 0]:.6f}),  "
          f"u'(1): {r.sol(1.0)[1]:.4g} (true {exact(np.array([1.0]))[1, 0]:.4g})")
