"""Slab, cylinder and sphere with a first-order reaction through
velm.symmetric, against their exact effectiveness factors, and the slope
inside the sphere at any point with velm.interp(..., order=1)."""
import numpy as np
from scipy.special import iv

import velm

EXACT = {
    "slab": lambda p: np.tanh(p) / p,
    "cylinder": lambda p: 2 * iv(1, p) / (p * iv(0, p)),
    "sphere": lambda p: 3 * (p / np.tanh(p) - 1) / p**2,
}


def solve(n, geometry, phi):
    s = velm.symmetric(n, geometry)
    y = np.append(np.linalg.solve(s.L[:n, :n] - phi**2 * np.eye(n), -s.L[:n, n]), 1.0)
    return s, y


if __name__ == "__main__":
    print("Effectiveness factor error (volume average, surface flux), 8 nodes")
    for a, geometry in enumerate(EXACT, start=1):
        for phi in (1.0, 5.0):
            s, y = solve(8, geometry, phi)
            exact = EXACT[geometry](phi)
            errors = (abs(s.W @ y - exact), abs(a * (s.g @ y) / phi**2 - exact))
            print(f"{geometry:>9} phi = {phi:4.1f}: {errors[0]:9.2e} {errors[1]:9.2e}")
            assert max(errors) < 1e-8 * exact

    # The solution is a polynomial in u = x**2: dy/dx = 2 x dy/du.
    phi = 5.0
    s, y = solve(10, "sphere", phi)
    t = np.linspace(0, 1, 101)
    slope = 2 * t * (velm.interp(s.nodes**2, t**2, order=1) @ y)
    with np.errstate(invalid="ignore", divide="ignore"):
        exact = (phi * t * np.cosh(phi * t) - np.sinh(phi * t)) / (t**2 * np.sinh(phi))
    exact[0] = 0.0
    print(f"sphere slope at 101 points: largest error {np.max(np.abs(slope - exact)):.2e}")
    assert np.max(np.abs(slope - exact)) < 1e-9
