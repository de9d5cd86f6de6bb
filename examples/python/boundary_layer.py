"""A boundary layer, eps y'' + y' = 0 on 0 < x < 1, y(0) = 0, y(1) = 1, whose
solution (1 - exp(-x/eps)) / (1 - exp(-1/eps)) rises within a few eps of
x = 0, solved by velm.solve_bvp from a coarse mesh and a straight-line
guess, down to eps = 1e-5. The mesh grades itself toward the layer; the
error is measured against the exact solution on a grid graded the same
way, and must stay within the tolerance."""
import numpy as np

import velm

TOL = 1e-8


def solve(eps):
    def fun(x, y):
        return np.vstack([y[1], -y[1] / eps])

    def bc(ya, yb):
        return np.array([ya[0], yb[0] - 1.0])

    x = np.linspace(0.0, 1.0, 5)
    return velm.solve_bvp(fun, bc, x, np.vstack([x, np.ones_like(x)]), tol=TOL,
                          max_nodes=100_000)


if __name__ == "__main__":
    print(f"Boundary layer eps y'' + y' = 0 by velm.solve_bvp, tol = {TOL:g}")
    print(f"{'eps':>8} {'nodes':>6} {'elements':>9} {'degrees':>8} {'max error':>10} "
          f"{'estimate':>10}")
    for eps in (1e-3, 1e-4, 1e-5):
        sol = solve(eps)
        assert sol.success, sol.message
        t = np.concatenate([np.linspace(0, 20 * eps, 4001), np.linspace(20 * eps, 1, 4001)])
        exact = np.expm1(-t / eps) / np.expm1(-1 / eps)
        error = np.max(np.abs(sol.sol(t)[0] - exact) / (1 + np.abs(exact)))
        print(f"{eps:8.0e} {len(sol.x):6d} {len(sol.degrees):9d} "
              f"{min(sol.degrees):3d}-{max(sol.degrees):<4d} {error:10.1e} {sol.error[0]:10.1e}")
        assert error <= TOL
