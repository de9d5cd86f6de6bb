#!/usr/bin/python3
"""Make tests/data/rows.txt: exact rows of derivative matrices at hard
points, for the edge tests of interp.

Each case is a node list (stored as hex doubles, so the references belong
to exactly those doubles), a point t and an order k; its row is
    l_j^(k)(t) = k! lambda_j [s^k] prod_{m != j} (t - x_m + s),
lambda_j = 1 / prod_{m != j} (x_j - x_m), computed in mpmath at 120 digits
(the product truncated after s^k; at a node, for orders 1 and 2, the
closed forms sum_m 1/(x_i - x_m) and its square less the sum of squares on
the diagonal). Entries beyond the double
range are kept as they are; the test expects them as signed infinities.

The node lists are Jacobi zeros on [0, 1] for x^beta (1 - x)^alpha (from
the eigenvalues of the Jacobi matrix, in double: any doubles serve), with
the end nodes of Lobatto sets, and a few made-up lists.

Run from the repository top:  /usr/bin/python3 tests/data/make_rows.py
(about three minutes on the build machine).
"""
import os
from multiprocessing import Pool

import numpy as np
from mpmath import mp, mpf
from scipy.linalg import eigh_tridiagonal

mp.dps = 120
HERE = os.path.dirname(os.path.abspath(__file__))


def jacobi_zeros(n, a, b):
    k = np.arange(n, dtype=float)
    s = 2 * k + a + b
    with np.errstate(divide="ignore", invalid="ignore"):
        d = np.where(s == 0, (b - a) / (a + b + 2), (b * b - a * a) / (s * (s + 2)))
    kk = np.arange(1, n, dtype=float)
    ss = 2 * kk + a + b
    e = 2 / ss * np.sqrt(kk * (kk + a) * (kk + b) * (kk + a + b) / ((ss - 1) * (ss + 1)))
    y = eigh_tridiagonal(d, e, eigvals_only=True)
    return sorted(set(float((1 + v) / 2) for v in y))


def lobatto(n_interior, a, b):
    return [0.0] + jacobi_zeros(n_interior, a + 1, b + 1) + [1.0]


def lambdas(X):
    out = []
    for j, xj in enumerate(X):
        p = mpf(1)
        for m, xm in enumerate(X):
            if m != j:
                p *= xj - xm
        out.append(1 / p)
    return out


def row(args):
    x, t, k = args
    X = [mpf(v) for v in x]
    T = mpf(t)
    n = len(X)
    lam = lambdas(X)
    if t in x and k in (1, 2):
        # At a node: the closed forms of the first and second derivative.
        i = x.index(t)
        y = [0 if m == i else 1 / (X[i] - X[m]) for m in range(n)]
        s1 = mp.fsum(y)
        d1 = [s1 if j == i else lam[j] / lam[i] / (X[i] - X[j]) for j in range(n)]
        if k == 1:
            return d1
        s2 = mp.fsum(v * v for v in y)
        return [s1 * s1 - s2 if j == i else 2 * d1[j] * (s1 - y[j]) for j in range(n)]
    out = []
    for j in range(n):
        # the coefficients 0..k of prod_{m != j} (t - x_m + s)
        c = [mpf(1)] + [mpf(0)] * k
        for m in range(n):
            if m == j:
                continue
            d = T - X[m]
            for i in range(k, 0, -1):
                c[i] = c[i] * d + c[i - 1]
            c[0] = c[0] * d
        out.append(mp.factorial(k) * lam[j] * c[k])
    return out


def cases():
    g = jacobi_zeros(100, -0.9999, 500.0)
    for i in (0, 50, 99):
        for k in (1, 2):
            yield "gauss100(-0.9999,500)", g, g[i], k
    l500 = lobatto(498, 500.0, 500.0)
    for i in (0, 250):
        yield "lobatto500(500,500)", l500, l500[i], 2
    l2000 = lobatto(1998, -0.9999, 500.0)
    yield "lobatto2000(-0.9999,500)", l2000, l2000[0], 1
    l100 = lobatto(98, 0.0, 0.0)
    near = l100[1] + 1e-9 * (l100[2] - l100[1])
    for k in (1, 2, 3, 10, 20, 50, 99):
        for t in (0.3, -1e-8, 1.001, 2.0, near, l100[5]):
            yield "lobatto100", l100, t, k
    g50 = jacobi_zeros(50, 0.5, -0.5)
    for k in (1, 5, 30, 49):
        for t in (0.5 * (g50[10] + g50[11]), -0.25, g50[0] - 1e-12):
            yield "gauss50(0.5,-0.5)", g50, t, k
    for k in (1, 2):
        yield "three", [0.0, 0.5, 1.0], 1e200, k
    yield "three", [0.0, 0.5, 1.0], -3e150, 2
    for k in (0, 1):
        yield "subnormal", [0.0, 1e-310, 2e-310], 1.5e-310, k


def main():
    todo = list(cases())
    with Pool() as pool:
        rows = pool.map(row, [(x, t, k) for _, x, t, k in todo])
    with open(os.path.join(HERE, "rows.txt"), "w", encoding="utf-8") as f:
        f.write("# Exact derivative rows at hard points: made by make_rows.py.\n")
        f.write("# case <label> <order> <t, hex>; nodes <hex ...>; row <exact ...>\n")
        for (label, x, t, k), r in zip(todo, rows):
            f.write(f"case {label} {k} {float(t).hex()}\n")
            f.write("nodes " + " ".join(float(v).hex() for v in x) + "\n")
            f.write("row " + " ".join(mp.nstr(v, 22, min_fixed=1, max_fixed=0) for v in r) + "\n")


if __name__ == "__main__":
    main()
