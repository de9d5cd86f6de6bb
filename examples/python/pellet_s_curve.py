"""The S-curve of a non-isothermal catalyst pellet: y'' + ((a - 1)/x) y' =
phi^2 y exp(gamma beta (1 - y) / (1 + beta (1 - y))), y'(0) = 0, y(1) = 1,
gamma = 20, beta = 0.4, for the slab (a = 1) and the sphere (a = 3, the
singular term S). velm.continuation follows the effectiveness factor
eta = a y'(1) / phi^2 against the Thiele modulus phi from 0.01 to 3,
through the ignition and the extinction folds, and locates both; then a
Langmuir-Hinshelwood sphere, phi^2 y / (1 + 30 y)^2, with two steady states
between its folds near phi = 45. With matplotlib the curves are saved as a
PNG in the temporary folder."""
import os
import tempfile

import numpy as np

import velm

GAMMA, BETA = 20.0, 0.4


def fun(x, y, p):
    q = 1 - y[0]
    return np.vstack([y[1], p[0] ** 2 * y[0] * np.exp(GAMMA * BETA * q / (1 + BETA * q))])


def bc(ya, yb, p):
    return np.array([ya[1], yb[0] - 1.0])


def trace(a, tol=1e-8):
    x = np.linspace(0.0, 1.0, 5)
    y = np.vstack([np.ones_like(x), np.zeros_like(x)])
    S = None if a == 1 else np.array([[0.0, 0.0], [0.0, 1.0 - a]])
    return velm.continuation(fun, bc, x, y, [0.01], k=0, p_span=(0.005, 3.0), tol=tol, S=S,
                             max_nodes=100_000)


if __name__ == "__main__":
    print(f"Non-isothermal pellet, gamma = {GAMMA:g}, beta = {BETA:g}: folds of the S-curve")
    curves = {}
    for a, name in ((1, "slab"), (3, "sphere")):
        branch = trace(a)
        assert branch.success, branch.message
        assert len(branch.folds) == 2, branch.folds
        ignition, extinction = branch.folds
        print(f"{name:7s} {len(branch.p):4d} points, folds at phi = {ignition:.12f} "
              f"and {extinction:.12f}")
        assert ignition > extinction
        phi = np.array([row[0] for row in branch.p])
        eta = np.array([a * s(1.0)[1] / f**2 for s, f in zip(branch.sols, phi)])
        curves[name] = (phi, eta)
    # Langmuir-Hinshelwood kinetics in a sphere: its own pair of folds.
    K = 30.0
    x = np.linspace(0.0, 1.0, 5)
    lh = velm.continuation(lambda x, y, p: np.vstack([y[1], p[0] ** 2 * y[0] / (1 + K * y[0]) ** 2]),
                           bc, x, np.vstack([np.ones_like(x), np.zeros_like(x)]), [0.1], k=0,
                           p_span=(0.05, 300.0), tol=1e-8, S=np.array([[0.0, 0.0], [0.0, -2.0]]),
                           max_nodes=100_000)
    assert lh.success and len(lh.folds) == 2, lh.message
    print(f"Langmuir-Hinshelwood sphere, K = {K:g}: folds at phi = {lh.folds[0]:.9f} and "
          f"{lh.folds[1]:.9f}")
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        plt = None
    if plt is not None:
        for name, (phi, eta) in curves.items():
            plt.loglog(phi, eta, label=name)
        plt.xlabel("Thiele modulus phi")
        plt.ylabel("effectiveness factor")
        plt.legend()
        out = os.path.join(tempfile.gettempdir(), "velm_pellet_s_curve.png")
        plt.savefig(out)
        print("plot:", out)
