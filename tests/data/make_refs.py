#!/usr/bin/python3
"""Make the reference rules in tests/data: gauss.txt and radau_lobatto.txt.

Everything is on [0, 1] with the weight w(x) = x^beta (1 - x)^alpha,
alpha, beta > -1, and is computed in mpmath at DPS significant digits
(80, or 100 when an exponent is 100 or more), then printed with 21.

Gauss rules.  The nodes x_1 < ... < x_n are the zeros of p_n, the degree-n
polynomial orthonormal for w / B(beta+1, alpha+1), i.e. of the Jacobi
polynomial P_n^(alpha,beta)(2x - 1).  p_n is evaluated, with its derivative,
by the three-term recurrence of the Jacobi polynomials mapped to [0, 1].
Newton's method starts from the eigenvalues of the Jacobi matrix (numpy,
double precision) and stops once a step is below 10^-(DPS/2 + 5) of
min(x, 1 - x); being quadratic, the last step leaves the zero at working
precision.  The weights are the Christoffel numbers
    g_k = B(beta+1, alpha+1) / sum_{j<n} p_j(x_k)^2.

Radau and Lobatto rules.  Node 0 (wz = 1) and/or node 1 (wo = 1) is added to
the same zeros x_k; the weights are the interpolatory ones for the weight
x^(beta-wz) (1-x)^(alpha-wo), exact to degree 2n - 1 + wz + wo.  The
Lagrange basis of such a node set is x^wz (1-x)^wo / (x_k^wz (1-x_k)^wo)
times that of the Gauss rule, so the inner weights are
    W_k = g_k / (x_k^wz (1 - x_k)^wo),
and integrating the basis at an end node with Rodrigues' formula gives
    W(0) = n! G(beta) G(beta+1) G(alpha+n+1) / (G(beta+n+1) G(alpha+beta+n+1)),
    W(1) = the same with alpha and beta exchanged  (G = Gamma),
alike for Radau and Lobatto.

Checks; the run stops at the first that fails:
  - n distinct zeros: 0 < x_1 < ... < x_n < 1 and p_n changes sign between
    0, the midpoints of neighbouring nodes and 1;
  - every rule integrates x^k to 1e-50 relative, against the moments
    B(beta'+k+1, alpha'+1) of its weight x^beta' (1-x)^alpha', for k up
    to its degree of exactness;
  - everything recomputed at DPS + 40 digits, in another process, agrees
    to 1e-50 relative (nodes relative to min(x, 1 - x));
  - Radau/Lobatto: each W_j also equals the integral of its Lagrange basis
    polynomial by the Gauss rule for x^(beta-wz) (1-x)^(alpha-wo) with one
    node more than the rule, to 1e-50 relative, nodes and integrals redone
    with as many more digits as the sum of signed terms loses;
  - for a few pairs, the zeros of degree n - 1 interlace with those of n.
A case is left out when one of its weights is below the smallest normal
double, 2.2250738585072014e-308; the run lists them.

Run from the repository top:  /usr/bin/python3 tests/data/make_refs.py
It took 6 to 8 minutes (wall; 6 min 16 s and 8 min 7 s in two runs) on the
15-core build machine, one process per core.
The output does not depend on the number of processes.
"""

import os
import sys
import time
from multiprocessing import Pool

import numpy as np
from mpmath import mp, mpf

# (alpha, beta), written as they appear in the case headers.
PAIRS = [("0", "0"), ("-0.5", "-0.5"), ("0.5", "0.5"), ("1", "1"),
         ("-0.9", "2.5"), ("-0.99", "-0.99"), ("-0.999", "-0.999"),
         ("-0.9999", "-0.9999"), ("46.9", "-0.8"), ("9.06", "17.24"),
         ("2.25", "68.9"), ("168.9", "-0.9999"), ("100", "100"),
         ("500", "0"), ("0", "500"), ("250", "3"), ("500", "500")]
SIZES = [1, 2, 3, 5, 10, 22, 50, 100]
MORE = {200: [("0", "0"), ("-0.5", "-0.5"), ("1", "1"),
              ("-0.9999", "-0.9999"), ("9.06", "17.24"), ("500", "500")],
        1000: [("0", "0"), ("1", "1"), ("-0.9999", "-0.9999"),
               ("500", "500")]}
MORE[500] = MORE[200]
MORE[2000] = MORE[1000]
END_SIZES = [1, 2, 5, 10, 22, 50, 100]
KINDS = {"left": (1, 0), "right": (0, 1), "lobatto": (1, 1)}   # (wz, wo)
INTERLACE = [("0", "0"), ("-0.9999", "-0.9999"), ("9.06", "17.24"),
             ("2.25", "68.9"), ("168.9", "-0.9999"), ("500", "500")]
INTERLACE_SIZES = [10, 50, 100]

TINY = mpf("2.2250738585072014e-308")


def exponent(text):
    """An exponent as a caller passes it: the double nearest the decimal."""
    return mpf(float(text))

TOL = mpf("1e-50")
HERE = os.path.dirname(os.path.abspath(__file__))


def digits_for(alpha, beta):
    return 100 if max(float(alpha), float(beta)) >= 100 else 80


def kinds_for(alpha, beta):
    """Radau/Lobatto kinds whose shifted exponents stay above -1."""
    a, b = float(alpha), float(beta)
    return [k for k, (wz, wo) in KINDS.items() if b - wz > -1 and a - wo > -1]


# ---------------------------------------------------------------- Gauss rules

def recurrence(n, a, b):
    """Recurrence of the orthonormal polynomials for x^b (1-x)^a on [0, 1]:
    s_{j+1} p_{j+1} = (x - c_j) p_j - s_j p_{j-1}, p_0 = 1.
    Returns c_0..c_{n-1} and s_0..s_n (s_0 = 0)."""
    c, s = [], [mpf(0)]
    for j in range(n):
        if j == 0:
            d = (b - a) / (a + b + 2)
        else:
            m = 2 * j + a + b
            d = (b * b - a * a) / (m * (m + 2))
        c.append((1 + d) / 2)
    for j in range(1, n + 1):
        if j == 1:   # also right when a + b = -1
            q = 4 * (1 + a) * (1 + b) / ((2 + a + b) ** 2 * (3 + a + b))
        else:
            m = 2 * j + a + b
            q = 4 * j * (j + a) * (j + b) * (j + a + b) / (m * m * (m + 1) * (m - 1))
        s.append(mp.sqrt(q) / 2)
    return c, s


def p_and_dp(x, n, c, s, r):
    """p_n(x) and p_n'(x)."""
    p0, p1, d0, d1 = mpf(0), mpf(1), mpf(0), mpf(0)
    for j in range(n):
        t = x - c[j]
        p0, p1, d0, d1 = p1, (t * p1 - s[j] * p0) * r[j + 1], \
            d1, (t * d1 + p1 - s[j] * d0) * r[j + 1]
    return p1, d1


def p_and_squares(x, n, c, s, r):
    """p_n(x) and sum_{j<n} p_j(x)^2."""
    p0, p1, q = mpf(0), mpf(1), mpf(0)
    for j in range(n):
        q += p1 * p1
        p0, p1 = p1, ((x - c[j]) * p1 - s[j] * p0) * r[j + 1]
    return p1, q


def newton(x, n, c, s, r):
    tol = mpf(10) ** (-(mp.dps // 2 + 5))
    for _ in range(40):
        p, d = p_and_dp(x, n, c, s, r)
        step = p / d
        x -= step
        if not 0 < x < 1:
            raise RuntimeError("Newton left (0, 1)")
        if abs(step) <= tol * min(x, 1 - x):
            return x
    raise RuntimeError("Newton did not converge")


def gauss(n, a, b, ends_only=False):
    """Nodes and weights of the n-point Gauss rule for x^b (1-x)^a;
    with ends_only, just those of the first and last node."""
    c, s = recurrence(n, a, b)
    r = [mpf(0)] + [1 / v for v in s[1:]]
    J = np.diag([float(v) for v in c])
    if n > 1:
        off = [float(v) for v in s[1:n]]
        J += np.diag(off, 1) + np.diag(off, -1)
    guess = np.linalg.eigvalsh(J)
    idx = [0, n - 1] if ends_only else range(n)
    x = [newton(mpf(float(guess[k])), n, c, s, r) for k in idx]
    mass = mp.beta(b + 1, a + 1)
    g = [mass / p_and_squares(v, n, c, s, r)[1] for v in x]
    if not ends_only:
        nodes = [mpf(0)] + x + [mpf(1)]
        for k in range(n):
            if not nodes[k] < nodes[k + 1]:
                raise RuntimeError("zeros not strictly increasing")
        pts = [mpf(0)] + [(x[k] + x[k + 1]) / 2 for k in range(n - 1)] + [mpf(1)]
        sign = [p_and_squares(v, n, c, s, r)[0] > 0 for v in pts]
        if any(sign[k] == sign[k + 1] for k in range(n)):
            raise RuntimeError("p_n does not change sign between the nodes")
    return x, g


# ------------------------------------------------------ Radau, Lobatto, checks

def end_rule(kind, n, a, b, x, g):
    """Nodes and weights with the end node(s) for x^(b-wz) (1-x)^(a-wo)."""
    wz, wo = KINDS[kind]
    z = list(x)
    W = [gk / (xk ** wz * (1 - xk) ** wo) for xk, gk in zip(x, g)]
    G, f = mp.gamma, mp.factorial(n)
    if wz:
        z.insert(0, mpf(0))
        W.insert(0, f * G(b) * G(b + 1) * G(a + n + 1) / (G(b + n + 1) * G(a + b + n + 1)))
    if wo:
        z.append(mpf(1))
        W.append(f * G(a) * G(a + 1) * G(b + n + 1) / (G(a + n + 1) * G(a + b + n + 1)))
    return z, W


def moment_error(z, W, a, b, degree):
    """Largest relative error of sum W_j z_j^k against B(b+k+1, a+1),
    k = 0..degree."""
    mu, worst, pw = mp.beta(b + 1, a + 1), mpf(0), list(W)
    for k in range(degree + 1):
        worst = max(worst, abs(mp.fsum(pw) / mu - 1))
        pw = [u * v for u, v in zip(pw, z)]
        mu *= (b + k + 1) / (a + b + k + 2)
    return worst


def lagrange_weights(z, a, b):
    """Integrals of the Lagrange basis polynomials of z against
    x^b (1-x)^a, by a Gauss rule of len(z) + 1 nodes, and the integrals of
    their absolute values by the same rule (to tell the digits lost).
    l_j(y) = lambda_j prod_{i != j} (y - z_i), the products taken from the
    left and from the right so that y may be a node."""
    y, G = gauss(len(z) + 1, a, b)
    N = len(z)
    lam = [1 / mp.fprod(zj - zi for i, zi in enumerate(z) if i != j)
           for j, zj in enumerate(z)]
    W, A = [mpf(0)] * N, [mpf(0)] * N
    for yi, Gi in zip(y, G):
        d = [yi - zi for zi in z]
        right = [mpf(1)] * (N + 1)
        for j in range(N - 1, -1, -1):
            right[j] = right[j + 1] * d[j]
        left = Gi
        for j in range(N):
            t = left * right[j + 1] * lam[j]
            W[j] += t
            A[j] += abs(t)
            left *= d[j]
    return W, A


def basis_check(alpha, beta, n, kind, W, dps):
    """Largest relative difference between the weights W and the integrals
    of the Lagrange basis of the same nodes, these recomputed (nodes too)
    with enough digits to make up for the cancellation in them."""
    wz, wo = KINDS[kind]
    extra = 10
    while True:
        with mp.workdps(dps + extra):
            a, b = exponent(alpha), exponent(beta)
            z = end_rule(kind, n, a, b, *gauss(n, a, b))[0]
            V, A = lagrange_weights(z, a - wo, b - wz)
            lost = max(int(mp.log10(p / abs(q))) + 1 for p, q in zip(A, V))
            if dps + extra - lost >= 70:
                return rel_diff(W, V)
            extra = lost + 80 - dps


def rel_diff(u, v):
    return max(abs(p - q) / abs(q) for p, q in zip(u, v))


def node_diff(u, v):
    return max(abs(p - q) / min(q, 1 - q) for p, q in zip(u, v) if 0 < q < 1)


def compute(alpha, beta, n, kinds, dps, check=True):
    """All rules of one (alpha, beta, n) at dps digits: a dict kind ->
    (nodes, weights), or None when a weight underflows, and the checks."""
    mp.dps = dps
    a, b = exponent(alpha), exponent(beta)
    out, checks = {}, {}
    if not kinds:   # only the Gauss rule: the end weights are the smallest
        if min(gauss(n, a, b, ends_only=True)[1]) < TINY:
            return {"gauss": None}, checks
    x, g = gauss(n, a, b)
    out["gauss"] = (x, g) if min(g) >= TINY else None
    if check and out["gauss"]:
        checks["gauss"] = moment_error(x, g, a, b, 2 * n - 1)
    for kind in kinds:
        wz, wo = KINDS[kind]
        z, W = end_rule(kind, n, a, b, x, g)
        out[kind] = (z, W) if min(W) >= TINY else None
        if check and out[kind]:
            checks[kind] = max(
                moment_error(z, W, a - wo, b - wz, 2 * n - 1 + wz + wo),
                basis_check(alpha, beta, n, kind, W, dps))
    return out, checks


def task(args):
    """One unit of work for the pool: the rules of one (alpha, beta, n) at
    DPS + extra digits (checked when extra is 0), or an interlacing test."""
    t0 = time.time()
    if args[0] == "interlace":
        _, alpha, beta, n = args
        mp.dps = digits_for(alpha, beta)
        x = gauss(n, exponent(alpha), exponent(beta))[0]
        y = gauss(n - 1, exponent(alpha), exponent(beta))[0]
        result = all(x[k] < y[k] < x[k + 1] for k in range(n - 1))
    else:
        _, alpha, beta, n, kinds, extra = args
        result = compute(alpha, beta, n, kinds, digits_for(alpha, beta) + extra,
                         check=not extra)
    return args, result, time.time() - t0


# ---------------------------------------------------------------- output

def fmt(v):
    """v with 21 significant digits in %e style."""
    if v == 0:
        return "0.00000000000000000000e+00"
    e = int(mp.floor(mp.log10(v)))
    m = int(mp.nint(v * mpf(10) ** (20 - e)))
    if m >= 10 ** 21:
        e, m = e + 1, int(mp.nint(v * mpf(10) ** (20 - e - 1)))
    elif m < 10 ** 20:
        e, m = e - 1, int(mp.nint(v * mpf(10) ** (20 - e + 1)))
    d = str(m)
    return f"{d[0]}.{d[1:]}e{e:+03d}"


def line(node, weight):
    return f"{fmt(node)} {fmt(weight)}"


HEAD = """\
# {what}
# Weight on [0, 1]: w(x) = x^beta (1 - x)^alpha.{extra}
# Each case: a line `case <kind> <n> <alpha> <beta>`, then one line
# `<node> <weight>` per node, nodes increasing, 21 significant digits.
# The exponents are the doubles nearest the header's decimals, as a caller passes them.
# Computed in mpmath at 80 to 100 digits and checked to 1e-50 relative
# (nodes: relative to min(x, 1 - x)), far beyond the digits printed.
# Made from the repository top by
#   /usr/bin/python3 tests/data/make_refs.py
"""


def main():
    start = time.time()
    cases = [(a, b, n) for a, b in PAIRS
             for n in SIZES + [m for m in sorted(MORE) if (a, b) in MORE[m]]]
    tasks = []
    for a, b, n in cases:
        kinds = kinds_for(a, b) if n in END_SIZES else []
        tasks += [("rules", a, b, n, kinds, 0), ("rules", a, b, n, kinds, 40)]
    tasks.sort(key=lambda t: -t[3] ** 2 * (1 + len(t[4])) * (1 + t[5] / 50))
    tasks += [("interlace", a, b, n) for a, b in INTERLACE for n in INTERLACE_SIZES]
    done = {}
    with Pool(os.cpu_count()) as pool:
        for args, result, secs in pool.imap_unordered(task, tasks):
            done[args[:4]] = done.get(args[:4], ()) + (result,)
            print(" ".join(map(str, args[:4])),
                  f"+{args[5]} digits" if args[0] == "rules" else "",
                  f"{secs:.1f} s", flush=True)
    bad = [t[1:] for t in tasks if t[0] == "interlace" and not done[t][0]]
    if bad:
        raise RuntimeError(f"zeros of degree n - 1 do not interlace: {bad}")

    # The checks, and the comparison with the run at 40 more digits.
    mp.dps = 200
    text = {}
    for a, b, n in cases:
        (out, checks), (fine, _) = sorted(done[("rules", a, b, n)],
                                          key=lambda r: bool(r[1]), reverse=True)
        for kind, rule in out.items():
            if (rule is None) != (fine[kind] is None):
                raise RuntimeError(f"{kind} {n} {a} {b}: underflow differs")
            if rule is not None:
                checks[kind] = max(checks[kind], node_diff(rule[0], fine[kind][0]),
                                   rel_diff(rule[1], fine[kind][1]))
                if not checks[kind] < TOL:
                    raise RuntimeError(f"{kind} {n} {a} {b}: check failed, "
                                       f"{float(checks[kind]):.1e}")
        text[(a, b, n)] = {k: None if v is None else [line(p, q) for p, q in zip(*v)]
                           for k, v in out.items()}
        print(f"alpha {a} beta {b} n {n}: worst relative error " + (", ".join(
            f"{k} {float(v):.0e}" for k, v in checks.items()) or "-"))
    print(f"interlacing: {len(INTERLACE) * len(INTERLACE_SIZES)} cases fine")

    skipped = []
    files = {"gauss.txt": (["gauss"], "Gauss rules: the zeros of the degree-n "
                           "polynomial orthogonal for w, and their weights.", ""),
             "radau_lobatto.txt": (list(KINDS), "Radau (left: node 0, right: "
                                   "node 1) and Lobatto (both) rules.",
                                   "\n# The nodes are 0 and/or 1 and the zeros of"
                                   " the Gauss rule for (alpha, beta);\n# the "
                                   "weights integrate against x^(beta-wz) "
                                   "(1-x)^(alpha-wo), wz/wo = 1 when\n# node 0/1"
                                   " is there, exactly to degree 2n - 1 + wz + wo.")}
    for name, (kinds, what, extra) in files.items():
        rows = [HEAD.format(what=what, extra=extra).rstrip("\n")]
        for kind in kinds:
            for a, b, n in cases:
                lines = text[(a, b, n)].get(kind, False)
                if lines is None:
                    skipped.append(f"{kind} {n} {a} {b}")
                elif lines:
                    rows.append(f"case {kind} {n} {a} {b}")
                    rows.extend(lines)
        with open(os.path.join(HERE, name), "w") as f:
            f.write("\n".join(rows) + "\n")
        print(f"wrote {name}", flush=True)
    print("left out, a weight below 2.2e-308:", ", ".join(skipped) or "none")
    print(f"took {time.time() - start:.0f} s")


if __name__ == "__main__":
    sys.exit(main())
