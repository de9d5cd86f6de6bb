"""Axial dispersion in a tubular reactor of length 2 with a first-order
reaction and Danckwerts' boundary conditions,
    D c'' - v c' - k c = 0 on 0 < z < 2,
    v c - D c' = v c_in at z = 0,   c' = 0 at z = 2,
on one Lobatto rule of velm.rule on (0, 2), against the exact solution."""
import numpy as np

import velm

length, v, c_in = 2.0, 1.0, 1.0
pe, da = 20.0, 2.0                           # Peclet v L / D, Damkohler k L / v
D, k = v * length / pe, da * v / length

r = (v + np.array([1.0, -1.0]) * np.sqrt(v**2 + 4 * D * k)) / (2 * D)
M = np.array([[(v - D * r[0]) * np.exp(-r[0] * length), v - D * r[1]],
              [r[0], r[1] * np.exp(r[1] * length)]])
p, q = np.linalg.solve(M, [v * c_in, 0.0])


def exact(z):
    return p * np.exp(r[0] * (z - length)) + q * np.exp(r[1] * z)


def solve(n):
    z, W, A, B = velm.rule("lobatto", n, interval=(0.0, length))
    system = D * B - v * A - k * np.eye(n + 2)
    rhs = np.zeros(n + 2)
    system[0] = v * np.eye(n + 2)[0] - D * A[0]
    rhs[0] = v * c_in
    system[-1] = A[-1]
    return z, W, np.linalg.solve(system, rhs)


if __name__ == "__main__":
    print(f"Danckwerts reactor, Pe = {pe:g}, Da = {da:g}, on [0, {length:g}]")
    errors = []
    for n in (4, 8, 12, 16, 20, 24, 28):
        z, W, c = solve(n)
        errors.append(np.max(np.abs(c - exact(z))))
        print(f"{n:4d}  outlet c {c[-1]:.12f}  error {errors[-1]:.2e}  mean c {W @ c / length:.12f}")
    assert errors[-1] < 1e-11
