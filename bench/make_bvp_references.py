"""The cached solution of Troesch's problem, bench/data/troesch.txt.

    u'' = lam sinh(lam u), u(0) = 0, u(1) = 1, lam = 10.

The solution in closed form, with s = u'(0) and the parameter m = 1 - s^2/4:

    u(x) = (2 / lam) asinh((s / 2) sc(lam x | m)),   u'(x) = s nc(lam x | m),

s found from u(1) = 1 at 40 digits. Checked two ways: the first integral
u'^2 = 4 sinh^2(lam u / 2) + s^2 at every point, and a Taylor integration
of the equation from (0, s) (mpmath's odefun) at a few points. Writes x, u,
u' in 17 digits on a grid graded into the layer at 1.

    /usr/bin/python3 bench/make_bvp_references.py
"""
import os

import mpmath as mp
import numpy as np

LAM = 10
mp.mp.dps = 40
lam = mp.mpf(LAM)


def sc_nc(t, m):
    sn, cn, dn = mp.ellipfun("sn", t, m=m), mp.ellipfun("cn", t, m=m), None
    return sn / cn, 1 / cn


def u_of(x, s):
    m = 1 - s * s / 4
    sc, nc = sc_nc(lam * x, m)
    return 2 / lam * mp.asinh(s / 2 * sc), s * nc


def main():
    # u(1) = 1: solved for log s
    f = lambda ls: u_of(mp.mpf(1), mp.e ** ls)[0] - 1
    ls = mp.findroot(f, mp.log(mp.mpf("3.58e-4")))
    s = mp.e ** ls
    print(f"lam = {LAM}: u'(0) = {mp.nstr(s, 20)}, u(1) - 1 = {mp.nstr(f(ls), 3)}")

    x = np.unique(np.concatenate([np.linspace(0.0, 1.0, 4001),
                                  1.0 - np.geomspace(1e-7, 0.3, 2000)]))
    rows = []
    worst = mp.mpf(0)
    for xi in x:
        u, up = u_of(mp.mpf(float(xi)), s)
        first = up * up - 4 * mp.sinh(lam * u / 2) ** 2 - s * s
        worst = max(worst, abs(first) / (1 + up * up))
        rows.append((float(xi), float(u), float(up)))
    print(f"first integral: largest relative defect {mp.nstr(worst, 3)} at {len(x)} points")

    sol = mp.odefun(lambda t, y: [y[1], lam * mp.sinh(lam * y[0])], 0, [mp.mpf(0), s])
    worst = 0.0
    for xi in (0.25, 0.5, 0.75, 0.9, 0.95, 0.99):
        y = sol(mp.mpf(xi))
        u, up = u_of(mp.mpf(xi), s)
        worst = max(worst, float(abs(y[0] - u) / (1 + abs(u))), float(abs(y[1] - up) / (1 + abs(up))))
    print(f"Taylor integration against the closed form at 6 points: {worst:.1e}")

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "troesch.txt")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as fh:
        fh.write(f"# Troesch's problem u'' = {LAM} sinh({LAM} u), u(0) = 0, u(1) = 1: x, u, u'\n")
        fh.write(f"# u'(0) = {mp.nstr(s, 20)}; made by bench/make_bvp_references.py\n")
        for r in rows:
            fh.write(f"{r[0]:.17g} {r[1]:.17g} {r[2]:.17g}\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
