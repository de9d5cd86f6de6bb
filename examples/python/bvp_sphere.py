"""A spherical catalyst pellet with velm.solve_bvp, the call of
scipy.integrate.solve_bvp: y'' + (2/x) y' = phi**2 y on [0, 1], y'(0) = 0,
y(1) = 1, as the first-order system (y, y') with the singular term
S = [[0, 0], [0, -2]]. Against the exact profile sinh(phi x) / (x sinh(phi))
and effectiveness factor 3 (phi coth(phi) - 1) / phi**2; then the Thiele
modulus itself as the unknown parameter that leaves 10% of the surface
concentration at the centre (phi / sinh(phi) = 0.1)."""
import numpy as np
from scipy.optimize import brentq

from velm import solve_bvp

S = np.array([[0.0, 0.0], [0.0, -2.0]])
TOL = 1e-8


def exact(x, phi):
    with np.errstate(invalid="ignore", divide="ignore"):
        y = np.sinh(phi * x) / (x * np.sinh(phi))
    return np.where(x == 0, phi / np.sinh(phi), y)


def pellet(phi):
    x = np.linspace(0, 1, 5)
    return solve_bvp(lambda x, y: np.vstack((y[1], phi**2 * y[0])),
                     lambda ya, yb: np.array([ya[1], yb[0] - 1]),
                     x, np.ones((2, x.size)), S=S, tol=TOL)


if __name__ == "__main__":
    print("Sphere, first-order reaction, tol 1e-8")
    for phi in (1.0, 10.0, 100.0):
        res = pellet(phi)
        assert res.success, res.message
        t = np.linspace(0, 1, 1001)
        error = np.max(np.abs(res.sol(t)[0] - exact(t, phi)) / (1 + exact(t, phi)))
        eta = 3 * res.sol(1.0)[1] / phi**2
        eta_exact = 3 * (phi / np.tanh(phi) - 1) / phi**2
        print(f"  phi = {phi:5.1f}: {len(res.degrees):3d} elements, {res.nodes:4d} nodes, "
              f"profile error {error:.1e}, effectiveness factor {eta:.10f} "
              f"(error {abs(eta - eta_exact):.1e})")
        assert error <= TOL and abs(eta - eta_exact) <= 1e-6 * eta_exact

    # The modulus as the parameter p: y(0) = 0.1 is the third condition.
    res = solve_bvp(lambda x, y, p: np.vstack((y[1], p[0]**2 * y[0])),
                    lambda ya, yb, p: np.array([ya[1], yb[0] - 1, ya[0] - 0.1]),
                    np.linspace(0, 1, 5), np.ones((2, 5)), p=[1.0], S=S, tol=TOL)
    want = brentq(lambda phi: phi / np.sinh(phi) - 0.1, 1, 10, xtol=1e-14)
    print(f"  modulus for 10% at the centre: {res.p[0]:.10f} (exact {want:.10f})")
    assert res.success and abs(res.p[0] - want) <= 1e-6 * want
