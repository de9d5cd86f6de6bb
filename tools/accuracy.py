#!/usr/bin/env python3
"""The accuracy table of doc/accuracy.md: velm's Gauss, Radau and Lobatto rules
and its interpolation against the mpmath references in tests/data, beside
scipy's in the same run.

    build/default/tests/python/venv/bin/python tools/accuracy.py

Errors are in units of eps = 2**-52: nodes absolute, weights relative (the
largest over the rules of each row), interpolation relative to max|f|.
"""
import os
import sys

import numpy as np
from scipy.interpolate import BarycentricInterpolator
from scipy.special import roots_sh_jacobi

import mpmath as mp
import velm

EPS = 2.0 ** -52
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")


def read(name):
    rules, case = [], None
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line.startswith("case "):
                _, kind, n, a, b = line.split()
                case = (kind, int(n), float(a), float(b), [], [])
                rules.append(case)
            else:
                x, w = line.split()
                case[4].append(mp.mpf(x))
                case[5].append(mp.mpf(w))
    return rules


def errors(got_x, got_w, ref_x, ref_w):
    node = max(float(abs(mp.mpf(float(g)) - r)) for g, r in zip(got_x, ref_x)) / EPS
    weight = max(float(abs((mp.mpf(float(g)) - r) / r)) for g, r in zip(got_w, ref_w)
                 if r > 2.3e-308) / EPS
    return node, weight


def main():
    mp.mp.dps = 30
    rows = {}
    for kind, n, a, b, xr, wr in read("gauss.txt") + read("radau_lobatto.txt"):
        left = kind in ("left", "lobatto")
        right = kind in ("right", "lobatto")
        x = velm.node_set(n, left, right, a, b).nodes
        w = velm.quadrature(x, a - right, b - left)
        ours = errors(x, w, xr, wr)
        key = (a, b)
        row = rows.setdefault(key, {"n": 0, "velm": [0, 0], "scipy": [0, 0], "kinds": set()})
        row["n"] = max(row["n"], n)
        row["kinds"].add(kind)
        row["velm"] = [max(row["velm"][0], ours[0]), max(row["velm"][1], ours[1])]
        if kind == "gauss":
            try:
                xs, ws = roots_sh_jacobi(n, a + b + 1, b + 1)
                theirs = errors(xs, ws, xr, wr)
            except Exception:  # scipy refuses some exponents
                theirs = (float("nan"), float("nan"))
            row["scipy"] = [max(row["scipy"][0], theirs[0]), max(row["scipy"][1], theirs[1])]
    print("| alpha, beta | up to n | rules | nodes: velm / scipy | Gauss weights and "
          "rules' weights: velm / scipy (Gauss) |")
    print("|---|---|---|---|---|")
    for (a, b), row in rows.items():
        kinds = ", ".join(k for k in ("gauss", "left", "right", "lobatto") if k in row["kinds"])
        v, s = row["velm"], row["scipy"]
        print(f"| {a:g}, {b:g} | {row['n']} | {kinds} | {v[0]:.2f} / {s[0]:.3g} | "
              f"{v[1]:.2f} / {s[1]:.3g} |")

    # Interpolation at n = 100 against the exact interpolant in mpmath.
    print()
    print("| nodes (n = 100) | velm.interp | scipy BarycentricInterpolator |")
    print("|---|---|---|")
    t = np.linspace(0, 1, 201)[1:-1]
    for label, (n, wz, wo, a, b) in [("Gauss-Legendre", (100, 0, 0, 0, 0)),
                                     ("Lobatto", (98, 1, 1, 1, 1)),
                                     ("Chebyshev", (100, 0, 0, -0.5, -0.5))]:
        x = velm.node_set(n, wz, wo, a, b).nodes
        f = np.exp(x) * np.sin(7 * x)
        L = velm.interp(x, t)
        ours = np.array([mp.fsum(mp.mpf(float(l)) * mp.mpf(float(v)) for l, v in zip(row, f))
                         for row in L])
        theirs = BarycentricInterpolator(x, f)(t)
        exact = []
        xm = [mp.mpf(float(v)) for v in x]
        lam = []
        for j, xj in enumerate(xm):
            p = mp.mpf(1)
            for k, xk in enumerate(xm):
                if k != j:
                    p *= xj - xk
            lam.append(1 / p)
        for tk in t:
            tm = mp.mpf(float(tk))
            c = [l / (tm - xj) for l, xj in zip(lam, xm)]
            exact.append(mp.fsum(ci * mp.mpf(float(v)) for ci, v in zip(c, f)) / mp.fsum(c))
        scale = float(np.max(np.abs(f))) * EPS
        e1 = max(float(abs(o - e)) for o, e in zip(ours, exact)) / scale
        e2 = max(float(abs(mp.mpf(float(o)) - e)) for o, e in zip(theirs, exact)) / scale
        print(f"| {label} | {e1:.2f} | {e2:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
