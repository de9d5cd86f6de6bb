"""A spherical catalyst pellet at a Thiele modulus of 500 with
Langmuir-Hinshelwood kinetics,
    y'' + (2/x) y' = phi^2 r(y),  r(y) = y / (1 + K y)^2,  y'(0) = 0, y(1) = 1,
written as a first-order system with the singular term S = [[0, 0], [0, -2]]
and solved by velm.solve_bvp from the profile exp(phi (x - 1)) that a steep
pellet suggests. The effectiveness factor 3 y'(1) / (phi^2 r(1)) is
compared with its large-phi limit 3 sqrt(2 int_0^1 r) / (phi r(1)), which it
approaches as 1/phi."""
import numpy as np

import velm

K = 1.0
S = np.array([[0.0, 0.0], [0.0, -2.0]])


def rate(y):
    return y / (1 + K * y) ** 2


def solve(phi, tol=1e-8):
    def fun(x, y):
        return np.vstack([y[1], phi**2 * rate(y[0])])

    def bc(ya, yb):
        return np.array([ya[1], yb[0] - 1.0])

    x = np.linspace(0.0, 1.0, 11)
    y = np.vstack([np.exp(phi * (x - 1)), phi * np.exp(phi * (x - 1))])
    return velm.solve_bvp(fun, bc, x, y, S=S, tol=tol, max_nodes=100_000)


if __name__ == "__main__":
    integral = (np.log(1 + K) + 1 / (1 + K) - 1) / K**2
    print(f"Sphere, Langmuir-Hinshelwood r = y / (1 + {K:g} y)^2: effectiveness factor")
    print(f"{'phi':>6} {'nodes':>6} {'eta':>16} {'large-phi limit':>16} {'difference':>11}")
    for phi in (50.0, 500.0, 5000.0):
        sol = solve(phi)
        assert sol.success, sol.message
        eta = 3 * sol.y[1, -1] / (phi**2 * rate(1.0))
        limit = 3 * np.sqrt(2 * integral) / (phi * rate(1.0))
        print(f"{phi:6g} {len(sol.x):6d} {eta:16.12f} {limit:16.12f} {eta / limit - 1:11.2e}")
        assert abs(eta / limit - 1) < 2 / phi
    # Two tolerances agree to the looser one.
    a, b = solve(500.0, 1e-6), solve(500.0, 1e-10)
    t = np.linspace(0, 1, 1001)
    assert np.max(np.abs(a.sol(t)[0] - b.sol(t)[0])) < 1e-6
