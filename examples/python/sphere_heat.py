"""Heat flow into a sphere by velm.pdepe:
    u_t = r**-2 (r**2 u_r)_r  on 0 < r < 1,  u(1, t) = 1,  u(r, 0) = 0,
against the series solution
    u = 1 + (2 / (pi r)) sum_k (-1)**k / k sin(k pi r) exp(-k**2 pi**2 t),
whose centre value is 1 + 2 sum_k (-1)**k exp(-k**2 pi**2 t).

pdepe takes the problem as c u_t = x**-m (x**m f)_x + s with m = 2 (a
sphere): c = 1, f = u_x, s = 0. At the centre the solution is even in r and
needs no condition (the left one is not used); at the surface p + q f = 0
with p = u - 1, q = 0. The functions are vectorized: pdefun sees every
point at once, u and dudx of shape (1, N).
"""
import numpy as np

import velm


def series(r, t, terms=200):
    k = np.arange(1, terms + 1)[:, None]
    r = np.atleast_1d(np.asarray(r, dtype=float))
    # sin(k pi r) / (k pi r) -> 1 at the centre.
    sinc = np.sinc(k * r[None, :])
    return 1 + 2 * np.sum((-1.0)**k * sinc * np.exp(-(k * np.pi)**2 * t), axis=0)


def pdefun(x, t, u, dudx):
    return 1.0, dudx, 0.0


def bcfun(xl, ul, xr, ur, t):
    return 0.0, 1.0, ur - 1, 0.0


def main():
    xmesh = np.linspace(0.0, 1.0, 5)
    tspan = [0.0, 0.02, 0.05, 0.1, 0.2]
    res = velm.pdepe(2, pdefun, lambda x: np.zeros_like(x), bcfun, xmesh, tspan,
                     rtol=1e-8, atol=1e-10, degree=8, vectorized=True)
    assert res.success, res.message
    r = np.linspace(0.0, 1.0, 101)
    print("Heat flow into a sphere, degree 8 on 4 elements")
    print(f"{'t':>6} {'u(0, t)':>14} {'series':>14} {'error at breaks':>16} {'between':>10}")
    worst = 0.0
    for i, t in enumerate(tspan[1:], start=1):
        at_breaks = np.abs(res.sol[i, :, 0] - series(xmesh, t)).max()
        u, _ = res.eval(r, i)
        between = np.abs(np.ravel(u) - series(r, t)).max()
        print(f"{t:6.2f} {res.sol[i, 0, 0]:14.10f} {series(0.0, t)[0]:14.10f} "
              f"{at_breaks:16.1e} {between:10.1e}")
        worst = max(worst, at_breaks, between)
    assert worst < 1e-6, worst


if __name__ == "__main__":
    main()
