"""Bratu's problem y'' + lam e^y = 0, y(0) = y(1) = 0, followed in lam with
velm.continuation from lam = 0.1 up to its fold, where the two solutions
meet, and back down along the upper solutions. The fold is at
lam = 3.513830719125161, where y'(0) = 4 (the solutions are
y = -2 log(cosh((x - 1/2) t / 2) / cosh(t / 4)), lam = t^2 / (2 cosh^2(t / 4))).
With matplotlib, y'(0) against lam goes to a PNG in a temporary folder."""
import os
import tempfile

import numpy as np

from velm import continuation

LAM_FOLD = 3.513830719125161
TOL = 1e-8


def fun(x, y, p):
    return np.vstack((y[1], -p[0] * np.exp(y[0])))


def bc(ya, yb, p):
    return np.array([ya[0], yb[0]])  # n + m - 1 = 2 conditions: lam is free


def plot(res):
    try:
        import matplotlib
    except ImportError:
        print("  (matplotlib not found: no plot)")
        return
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(6, 4))
    ax.plot(res.lam, res.measure, ".-", label="branch")
    ax.plot(res.folds, [s(0.0)[1] for s in res.fold_sols], "o", label="fold")
    ax.set_xlabel("lam")
    ax.set_ylabel("y'(0)")
    ax.set_title("Bratu's problem")
    ax.legend()
    path = os.path.join(tempfile.mkdtemp(prefix="velm-bratu-"), "bratu_branch.png")
    fig.savefig(path, dpi=100)
    plt.close(fig)
    print(f"  plot: {path}")


if __name__ == "__main__":
    x = np.linspace(0, 1, 5)
    res = continuation(fun, bc, x, np.zeros((2, x.size)), p=[0.1], p_span=(0.05, 4.0), tol=TOL,
                       measure=lambda point: point.y[1, 0])
    assert res.success, res.message
    print(f"Bratu's branch, tol {TOL:g}: {len(res.points)} points, {res.folds.size} fold")
    for lam, slope in zip(res.lam[::5], res.measure[::5]):
        print(f"  lam = {lam:.6f}  y'(0) = {slope:.6f}")
    assert res.folds.size == 1
    fold = res.folds[0]
    print(f"  fold at lam = {fold:.15f} (exact {LAM_FOLD:.15f}, relative error "
          f"{abs(fold / LAM_FOLD - 1):.1e}), y'(0) = {res.fold_sols[0](0.0)[1]:.10f}")
    assert abs(fold / LAM_FOLD - 1) <= 1e-10
    plot(res)
