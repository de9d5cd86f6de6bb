"""Axial dispersion in a tubular reactor at a Peclet number of 10^4 with
Danckwerts' conditions,
    D c'' - v c' - k c^m = 0 on 0 < z < L,  v c - D c' = v c_in at 0,  c' = 0 at L,
by velm.solve_bvp. First order (m = 1) against the exact solution, then
second order (m = 2), where the outlet concentration tends to plug flow's
c_in / (1 + Da c_in) as 1/Pe."""
import numpy as np

import velm

length, v, c_in = 1.0, 1.0, 1.0
pe, da = 1e4, 2.0
D, k = v * length / pe, da * v / length
TOL = 1e-8


def solve(m):
    def fun(z, y):
        return np.vstack([y[1], (v * y[1] + k * y[0] ** m) / D])

    def bc(ya, yb):
        return np.array([v * ya[0] - D * ya[1] - v * c_in, yb[1]])

    z = np.linspace(0.0, length, 11)
    return velm.solve_bvp(fun, bc, z, np.vstack([np.exp(-da * z), -da * np.exp(-da * z)]),
                          tol=TOL, max_nodes=100_000)


def exact(z):
    r = (v + np.array([1.0, -1.0]) * np.sqrt(v**2 + 4 * D * k)) / (2 * D)
    # c = p e^(r1 (z - L)) + q e^(r2 z), both exponents kept bounded.
    M = np.array([[(v - D * r[0]) * np.exp(-r[0] * length), v - D * r[1]],
                  [r[0], r[1] * np.exp(r[1] * length)]])
    p, q = np.linalg.solve(M, [v * c_in, 0.0])
    return p * np.exp(r[0] * (z - length)) + q * np.exp(r[1] * z)


if __name__ == "__main__":
    print(f"Danckwerts reactor, Pe = {pe:g}, Da = {da:g}, by velm.solve_bvp, tol = {TOL:g}")
    first = solve(1)
    assert first.success, first.message
    t = np.concatenate([np.linspace(0, 0.99, 2001), np.linspace(0.99, length, 4001)])
    error = np.max(np.abs(first.sol(t)[0] - exact(t)))
    print(f"first order:  {len(first.x):5d} nodes, outlet c {first.y[0, -1]:.12f}, "
          f"max error {error:.1e}")
    assert error < 10 * TOL
    second = solve(2)
    assert second.success, second.message
    plug = c_in / (1 + da * c_in)
    print(f"second order: {len(second.x):5d} nodes, outlet c {second.y[0, -1]:.12f}, "
          f"plug flow {plug:.12f}")
    assert abs(second.y[0, -1] - plug) < 10 / pe
