"""The reference of the sphere problem of bench/pdepe_problems.py,
bench/data/pdepe_sphere.txt:

    u_t = x^-2 (x^2 u_x)_x - phi^2 u on [0, 1], u(1, t) = 1, u(x, 0) = 0.

With v = x (u - u_s), u_s = sinh(phi x) / (x sinh phi) the steady state,
v_t = v_xx - phi^2 v, v(0) = v(1) = 0, v(x, 0) = -sinh(phi x) / sinh(phi),
so that

    u = u_s + (1/x) sum_n b_n sin(n pi x) exp(-(n^2 pi^2 + phi^2) t),
    b_n = 2 n pi (-1)^n / (phi^2 + n^2 pi^2),

(at x = 0: sin(n pi x) / x -> n pi). Summed in mpmath at 40 digits until
a term is below 1e-35 (at t >= 0.01, about 30 terms). Checked: the PDE's
residual by mpmath's differentiation at a few points, and the series at
t = 0, whose partial sums (many terms, Fejer means) go to u(x, 0) = 0.
Writes t x u in 17 digits at the output times and points.

    /usr/bin/python3 bench/make_pdepe_references.py
"""
import os
import sys

import mpmath as mp
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdepe_problems as P  # noqa: E402

mp.mp.dps = 40
phi = mp.mpf(P.PHI)
pi = mp.pi


def u_of(x, t, tiny=mp.mpf("1e-35")):
    x, t = mp.mpf(x), mp.mpf(t)
    if x == 0:
        us = phi / mp.sinh(phi)
    else:
        us = mp.sinh(phi * x) / (x * mp.sinh(phi))
    s = mp.mpf(0)
    n = 1
    while True:
        k2 = (n * pi) ** 2
        bn = 2 * n * pi * (-1) ** n / (phi ** 2 + k2)
        shape = n * pi if x == 0 else mp.sin(n * pi * x) / x
        term = bn * shape * mp.e ** (-(k2 + phi ** 2) * t)
        s += term
        if abs(bn * n * pi) * mp.e ** (-(k2 + phi ** 2) * t) < tiny and n > 3:
            break
        n += 1
    return us + s


def checks():
    # the PDE: u_t - u_xx - (2/x) u_x + phi^2 u at interior points
    worst = 0
    for x in ("0.1", "0.37", "0.8", "0.99"):
        for t in ("0.01", "0.2"):
            x_, t_ = mp.mpf(x), mp.mpf(t)
            ut = mp.diff(lambda tt: u_of(x_, tt), t_)
            ux = mp.diff(lambda xx: u_of(xx, t_), x_)
            uxx = mp.diff(lambda xx: u_of(xx, t_), x_, 2)
            r = ut - uxx - 2 / x_ * ux + phi ** 2 * u_of(x_, t_)
            worst = max(worst, abs(r))
    print(f"PDE residual at 8 points: {mp.nstr(worst, 3)}")
    # the initial condition: Fejer means of the series at t = 0 (double
    # precision, 4000 terms) tend to 0 inside
    n = np.arange(1, 4001)
    x = np.array([0.2, 0.5, 0.9])
    p = float(P.PHI)
    bn = 2 * n * np.pi * (-1.0) ** n / (p * p + (n * np.pi) ** 2) * (1 - n / (len(n) + 1))
    us = np.sinh(p * x) / (x * np.sinh(p))
    u0 = us + (np.sin(np.pi * np.outer(x, n)) @ bn) / x
    print(f"series at t = 0, x = {x}: {u0} (tends to 0)")
    # the boundary value
    print(f"u(1, 0.01) - 1 = {mp.nstr(u_of(1, '0.01') - 1, 3)}")


def main():
    checks()
    out = os.path.join(P.DATA, "pdepe_sphere.txt")
    with open(out, "w") as f:
        f.write("# u_t = x^-2 (x^2 u_x)_x - phi^2 u, phi = 3, u(1, t) = 1, u(x, 0) = 0: t x u\n")
        f.write("# the eigenfunction series at 40 digits; made by bench/make_pdepe_references.py\n")
        for t in P.TIMES["sphere"]:
            for x in P.POINTS["sphere"]:
                xs = mp.mpf(repr(float(x)))
                f.write(f"{t!r} {float(x)!r} {mp.nstr(u_of(xs, repr(t)), 17, strip_zeros=False)}\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
