#!/usr/bin/python3
"""Make tests/data/large_rules.txt: sampled nodes and weights of Gauss,
Radau and Lobatto rules with many points (n = 200 to 100000).

Weight on [0, 1]: x^beta (1 - x)^alpha, as in make_refs.py; a case header
`case <kind> <n> <alpha> <beta>` names the exponents of the zeros (for
left/right/lobatto the rule's weight has beta - wz, alpha - wo), and each
line after it is `<index> <node> <weight>`, index counting the rule's nodes
from 0 (the end nodes included), 21 significant digits.

Method.  The zeros are those of the degree-n orthonormal polynomial q_n of
the normalised weight, evaluated by its three-term recurrence (coefficients
as in make_refs.py, formed in mpmath at 60 digits) in fixed-point integer
arithmetic with 2^-256 resolution, so that a pass over n = 10^5 terms takes
a fraction of a second.  Each sampled zero starts from the eigenvalue of
the Jacobi matrix with that index (scipy, bisection, double precision) and
takes Newton steps on q_n / q_n' until a step is below 2^-200; the weight
is the Christoffel number 1 / sum_{j<n} q_j^2 times B(beta+1, alpha+1), and
for Radau/Lobatto divided by x^wz (1 - x)^wo, with the end weights of
make_refs.py.  Checks, stopping the run at the first failure: the Newton
steps settle; q_n changes sign across each sampled zero (at +-2^-150 of
it); and every sampled value agrees with gauss.txt / radau_lobatto.txt
where those have the case (Gauss at n = 200 and 1000), to 1e-20.

Run from the repository top:  /usr/bin/python3 tests/data/make_large_refs.py
(44 s on 15 cores; SIZES="200 1000" in the environment limits the sizes).
"""

import os
import sys
from multiprocessing import Pool

import numpy as np
from mpmath import mp, mpf
from scipy.linalg import eigvalsh_tridiagonal

HERE = os.path.dirname(os.path.abspath(__file__))
BITS = 256
ONE = 1 << BITS
KINDS = {"gauss": (0, 0), "left": (1, 0), "right": (0, 1), "lobatto": (1, 1)}
SIZES = [int(v) for v in os.environ.get("SIZES", "200 1000 10000 100000").split()]
# (kind, alpha, beta) of the zeros.
CASES = [("gauss", "0", "0"), ("gauss", "0.5", "-0.5"), ("gauss", "1", "1"),
         ("gauss", "2", "0"), ("gauss", "-0.9", "0.3"),
         ("left", "0", "1"), ("right", "1", "0"), ("lobatto", "1", "1"),
         ("lobatto", "0.1", "1.3"), ("right", "3", "0"), ("left", "0.5", "0.5")]


def exponent(text):
    return mpf(float(text))


def sampled(n):
    """Indices of the zeros: all up to n = 100, else the first and last 10
    and 12 spread between."""
    if n <= 100:
        return list(range(n))
    inner = [int(round(10 + (n - 21) * t / 11)) for t in range(12)]
    return sorted(set(list(range(10)) + inner + list(range(n - 10, n))))


def fixed(v):
    return int(mp.nint(v * ONE))


def coefficients(n, a, b):
    """Recurrence s_{j+1} q_{j+1} = (x - c_j) q_j - s_j q_{j-1} in fixed point,
    with 1 / s_{j+1}; and c, s in double for the eigenvalues."""
    mp.dps = 60
    c, s, r = [], [0], []
    cd, sd = [], []
    for j in range(n):
        if j == 0:
            d = (b - a) / (a + b + 2)
        else:
            m = 2 * j + a + b
            d = (b * b - a * a) / (m * (m + 2))
        cj = (1 + d) / 2
        c.append(fixed(cj))
        cd.append(float(cj))
    for j in range(1, n + 1):
        if j == 1:
            q = 4 * (1 + a) * (1 + b) / ((2 + a + b) ** 2 * (3 + a + b))
        else:
            m = 2 * j + a + b
            q = 4 * j * (j + a) * (j + b) * (j + a + b) / (m * m * (m + 1) * (m - 1))
        sj = mp.sqrt(q) / 2
        s.append(fixed(sj))
        r.append(fixed(1 / sj))
        sd.append(float(sj))
    return c, s, r, np.array(cd), np.array(sd[:n - 1])


def passes(x, n, c, s, r, squares=False):
    """q_n(x), q_n'(x) and, with squares, sum_{j<n} q_j^2, all in fixed point."""
    p0, p1, d0, d1, total = 0, ONE, 0, 0, 0
    for j in range(n):
        if squares:
            total += p1 * p1 >> BITS
        t = x - c[j]
        p2 = ((t * p1 - s[j] * p0) >> BITS) * r[j] >> BITS
        if not squares:
            d2 = ((t * d1 + p1 * ONE - s[j] * d0) >> BITS) * r[j] >> BITS
            d0, d1 = d1, d2
        p0, p1 = p1, p2
    return p1, d1, total


def one_case(args):
    kind, n, at, bt = args
    a, b = exponent(at), exponent(bt)
    c, s, r, cd, sd = coefficients(n, a, b)
    wz, wo = KINDS[kind]
    mp.dps = 60
    mass = mp.beta(b + 1, a + 1)
    rows = []
    for k in sampled(n):
        guess = eigvalsh_tridiagonal(cd, sd, select="i", select_range=(k, k))[0]
        x = fixed(mpf(float(guess)))
        for step in range(60):
            p, d, _ = passes(x, n, c, s, r)
            h = p * ONE // d
            x -= h
            if abs(h) < 1 << (BITS - 200):
                break
        else:
            raise RuntimeError("Newton did not settle: %s %d %s %s node %d" % (kind, n, at, bt, k))
        p, d, _ = passes(x, n, c, s, r)
        x -= p * ONE // d
        eps_x = max(x >> 150, 1)
        lo = passes(x - eps_x, n, c, s, r)[0]
        hi = passes(x + eps_x, n, c, s, r)[0]
        if (lo > 0) == (hi > 0):
            raise RuntimeError("no sign change: %s %d %s %s node %d" % (kind, n, at, bt, k))
        total = passes(x, n, c, s, r, squares=True)[2]
        xm = mpf(x) / ONE
        g = mass * ONE / total
        rows.append((k + wz, xm, g / (xm ** wz * (1 - xm) ** wo)))
    G, f = mp.gamma, mp.factorial(n)
    if wz:
        rows.insert(0, (0, mpf(0), f * G(b) * G(b + 1) * G(a + n + 1) /
                        (G(b + n + 1) * G(a + b + n + 1))))
    if wo:
        rows.append((n + wz, mpf(1), f * G(a) * G(a + 1) * G(b + n + 1) /
                     (G(a + n + 1) * G(a + b + n + 1))))
    return kind, n, at, bt, rows


def read_small():
    """The cases of gauss.txt and radau_lobatto.txt, by header."""
    out = {}
    for name in ("gauss.txt", "radau_lobatto.txt"):
        key = None
        for line in open(os.path.join(HERE, name)):
            if line.startswith("#") or not line.strip():
                continue
            if line.startswith("case "):
                key = tuple(line.split()[1:])
                out[key] = []
            else:
                out[key].append([mpf(v) for v in line.split()])
    return out


def main():
    jobs = [(kind, n, a, b) for n in SIZES for kind, a, b in CASES]
    jobs.sort(key=lambda j: -j[1])
    with Pool(min(len(jobs), os.cpu_count() or 1)) as pool:
        results = pool.map(one_case, jobs, chunksize=1)
    mp.dps = 30
    small = read_small()
    for kind, n, a, b, rows in results:
        ref = small.get((kind, str(n), a, b))
        if ref is None:
            continue
        for k, x, w in rows:
            if abs(x - ref[k][0]) > mpf("1e-20") or abs(w / ref[k][1] - 1) > mpf("1e-19"):
                raise RuntimeError("differs from the small tables: %s %d %s %s %d" % (kind, n, a, b, k))
        print("agrees with the small tables:", kind, n, a, b, file=sys.stderr)
    order = {(kind, a, b): i for i, (kind, a, b) in enumerate(CASES)}
    results.sort(key=lambda r: (r[1], order[(r[0], r[2], r[3])]))
    with open(os.path.join(HERE, "large_rules.txt"), "w") as out:
        out.write("# Sampled nodes and weights of rules with many points; see make_large_refs.py.\n"
                  "# Weight on [0, 1]: x^(beta - wz) (1 - x)^(alpha - wo); the header names the\n"
                  "# zeros' exponents. Each line: <index> <node> <weight>, index from 0 over the\n"
                  "# rule's nodes. Made from the repository top by\n"
                  "#   /usr/bin/python3 tests/data/make_large_refs.py\n")
        for kind, n, a, b, rows in results:
            out.write("case %s %d %s %s\n" % (kind, n, a, b))
            for k, x, w in rows:
                out.write("%d %s %s\n" % (k, mp.nstr(x, 21, min_fixed=1, max_fixed=0),
                                          mp.nstr(w, 21, min_fixed=1, max_fixed=0)))


if __name__ == "__main__":
    main()
