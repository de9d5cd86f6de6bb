#!/usr/bin/python3
"""Make tests/data/quadrature.txt: the interpolatory weights of node lists
that are no Jacobi set for the weight asked, W_j = integral over [0, 1] of
l_j(x) x^beta (1 - x)^alpha, in mpmath at 60 digits from the very doubles
stored (hex), each end's power taken out by a substitution.

Run from the repository top:  /usr/bin/python3 tests/data/make_quadrature_refs.py
(a few seconds).
"""
import math
import os

import mpmath as mp

mp.mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))

EQUISPACED = [j / 16 for j in range(17)]
CHEBYSHEV = [0.5 - 0.5 * math.cos(math.pi * (2 * j + 1) / 60) for j in range(30)]
CASES = [("equispaced17", EQUISPACED, 0.0, 0.0), ("equispaced17", EQUISPACED, 0.5, -0.5),
         ("chebyshev30", CHEBYSHEV, -0.5, 0.5), ("chebyshev30", CHEBYSHEV, 46.9, -0.8)]


def weights(x, alpha, beta):
    """Each half of [0, 1] with its end's power taken out by substitution:
    t = s^k, k = 1/(beta + 1), on [0, 1/2]; 1 - t = s^k', k' = 1/(alpha + 1),
    on [1/2, 1]; the integrands are then smooth where tanh-sinh alone
    converged too slowly to the 60 digits."""
    X = [mp.mpf(v) for v in x]
    A, B = mp.mpf(alpha), mp.mpf(beta)
    k0, k1 = 1 / (B + 1), 1 / (A + 1)
    half = mp.mpf(1) / 2
    out = []
    for j in range(len(X)):
        def basis(t, j=j):
            p = mp.mpf(1)
            for m, xm in enumerate(X):
                if m != j:
                    p *= (t - xm) / (X[j] - xm)
            return p
        # t^beta dt = k0 ds with t = s^k0; (1 - t)^alpha dt = -k1 ds likewise
        left = mp.quad(lambda s: basis(s**k0) * (1 - s**k0)**A * k0,
                       mp.linspace(0, half**(1 / k0), 9))
        right = mp.quad(lambda s: basis(1 - s**k1) * (1 - s**k1)**B * k1,
                        mp.linspace(0, half**(1 / k1), 9))
        out.append(left + right)
    return out


def main():
    with open(os.path.join(HERE, "quadrature.txt"), "w", encoding="utf-8") as f:
        f.write("# Interpolatory weights on given nodes: made by make_quadrature_refs.py.\n")
        f.write("# case <label> <alpha> <beta>; nodes <hex ...>; weights <exact ...>\n")
        for label, x, alpha, beta in CASES:
            f.write(f"case {label} {alpha!r} {beta!r}\n")
            f.write("nodes " + " ".join(float(v).hex() for v in x) + "\n")
            f.write("weights " + " ".join(mp.nstr(w, 22) for w in weights(x, alpha, beta)) + "\n")


if __name__ == "__main__":
    main()
