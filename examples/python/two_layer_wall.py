"""Heat through a wall of two layers, by velm.solve_bvp with multipoint
conditions (as bvp4c takes them):
    -(k u')' = exp(x) on [0, 1],  k = 1 on [0, 0.4] and 4 on [0.4, 1],
    u(0) = u(1) = 0, u and the flux q = k u' continuous at 0.4.
As a first-order system, y = (u, q): u' = q / k, q' = -exp(x).

The point 0.4 given twice in x splits [0, 1] into two regions; fun gets the
region (from 0), bc the values at both ends of each region as columns of
ya and yb, shape (2, 2). The flux is q = C - exp(x) throughout, and u is
exp(x) plus a line in each layer.
"""
import numpy as np

import velm

k = np.array([1.0, 4.0])
xi = 0.4
C = (k[0] * (np.e - np.exp(xi)) - k[1] * (1 - np.exp(xi))) / (k[1] * xi + k[0] * (1 - xi))


def exact(x):
    return np.where(x <= xi, (1 - np.exp(x) + C * x) / k[0],
                    (np.e - np.exp(x) + C * (x - 1)) / k[1])


def fun(x, y, region):
    return np.vstack((y[1] / k[region], -np.exp(x)))


def bc(ya, yb):
    return np.array([ya[0, 0],              # u(0) = 0
                     yb[0, 1],              # u(1) = 0
                     yb[0, 0] - ya[0, 1],   # u continuous at 0.4
                     yb[1, 0] - ya[1, 1]])  # the flux continuous at 0.4


if __name__ == "__main__":
    x = np.array([0, 0.2, xi, xi, 0.7, 1])
    sol = velm.solve_bvp(fun, bc, x, np.zeros((2, x.size)), tol=1e-8, atol=1e-10)
    assert sol.success, sol.message
    print("Heat through two layers, k = 1 and 4, interface at x = 0.4")
    at = np.flatnonzero(sol.x == xi)
    print(f"  {sol.x.size} nodes, the interface at nodes {at[0]} and {at[1]}")
    xs = np.linspace(0, 1, 11)
    err = np.abs(sol.sol(xs)[0] - exact(xs)).max()
    print(f"  largest error of the temperature at 11 points: {err:.2e}")
    # At the interface sol gives the mean of the two layers' limits: u'
    # jumps there from q / 1 to q / 4.
    q = C - np.exp(xi)
    slope = sol.sol(xi, 1)[0]
    print(f"  u'(0.4) from the left {q / k[0]:.6f}, the right {q / k[1]:.6f}, "
          f"their mean {slope:.6f}")
    assert err < 1e-8
    assert abs(slope - (q / k[0] + q / k[1]) / 2) < 1e-7
