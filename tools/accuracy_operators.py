#!/usr/bin/env python3
"""Accuracy of velm's operators against mpmath, for doc/accuracy.md's
section: derivative matrices of the rules, interpolation and derivative rows
at any points, mesh interpolation, integration matrices, quadrature and
barycentric weights, the symmetric bodies' operators, the mass of rules with
large exponents and weights near the underflow threshold.

    build/default/tests/python/venv/bin/python tools/accuracy_operators.py [--jobs N] [--quick]

(the venv is built by `ctest --preset dev -R python`). It prints markdown
tables, then every case worse than 8 eps with a one-line reproducer. About
six minutes on 15 cores (70 CPU minutes); --quick thins the sweep of n
(about a minute).

Every reference is computed in mpmath at 50 digits or more from the doubles
velm used (the nodes it returned, the points passed), so the figures are
velm's own rounding and nothing of the nodes' error. Errors in units of
eps = 2**-52: a matrix row's error is the largest |velm - exact| over the row
divided by the row's largest |exact| entry; weights are relative, each to
itself (only normal values; a normal exact weight velm gives as zero or
subnormal is counted apart). "non-finite" counts NaN or Inf where the exact
value is finite in double.
"""
import argparse
import math
import multiprocessing
import sys

import numpy as np
import mpmath as mp
import velm

EPS = 2.0 ** -52
DBL_MAX = sys.float_info.max
DBL_MIN = sys.float_info.min
BAD = 8.0                       # the cases worse than this are listed
DPS = 50

PAIRS = [(0, 0), (1, 1), (-0.5, 0.5), (-0.9999, 500), (500, 500), (-0.9, 2.5),
         (46.9, -0.8), (168.9, -0.9999), (250, 3)]
KINDS = ["gauss", "radau-left", "radau-right", "lobatto"]


def M(v):
    return mp.mpf(float(v))


def fmt(e):
    if e is None:
        return "-"
    if isinstance(e, float) and (math.isnan(e) or math.isinf(e)):
        return str(e)
    return f"{e:.2f}" if e < 100 else f"{e:.3g}"


# ---------------------------------------------------------------- exact rows

def lambdas(xs):
    """lambda_j = 1 / prod_{k != j} (x_j - x_k) for mpf nodes."""
    n = len(xs)
    lam = []
    for j in range(n):
        p = mp.mpf(1)
        xj = xs[j]
        for k in range(n):
            if k != j:
                p *= xj - xs[k]
        lam.append(1 / p)
    return lam


def exact_d12(xs, lam, i):
    """Rows i of D1 and D2 on the nodes xs (mpf), from their closed forms."""
    n = len(xs)
    inv = [None] * n
    s1 = mp.mpf(0)
    s2 = mp.mpf(0)
    for k in range(n):
        if k != i:
            v = 1 / (xs[i] - xs[k])
            inv[k] = v
            s1 += v
            s2 += v * v
    d1 = [None] * n
    d2 = [None] * n
    for j in range(n):
        if j == i:
            d1[j] = s1
            d2[j] = s1 * s1 - s2
        else:
            d1[j] = lam[j] / lam[i] * inv[j]
            d2[j] = 2 * d1[j] * (s1 - inv[j])
    return d1, d2


def row_error(got, exact):
    """(error in eps of the row's largest |exact| entry, non-finite count),
    over the entries whose exact value is finite in double."""
    scale = mp.mpf(0)
    for e in exact:
        a = abs(e)
        if a <= DBL_MAX and a > scale:
            scale = a
    bad = 0
    worst = mp.mpf(0)
    for g, e in zip(got, exact):
        if abs(e) > DBL_MAX:
            continue
        g = float(g)
        if not math.isfinite(g):
            bad += 1
            continue
        d = abs(mp.mpf(g) - e)
        if d > worst:
            worst = d
    if scale == 0:
        return (0.0 if worst == 0 else float("inf")), bad
    return float(worst / scale) / EPS, bad


def poly_rows(xs, lam, t, orders):
    """Rows of interpolation (order 0) and derivatives at the mpf point t:
    entry j of order k is k! lambda_j [s^k] prod_{m != j} (t - x_m + s)."""
    n = len(xs)
    d = [t - x for x in xs]
    top = max(orders)
    out = {k: [None] * n for k in orders}
    for j in range(n):
        c = [mp.mpf(1)] + [mp.mpf(0)] * top        # coefficients of s^0..s^top
        for m in range(n):
            if m == j:
                continue
            dm = d[m]
            for k in range(top, 0, -1):
                c[k] = c[k] * dm + c[k - 1]
            c[0] = c[0] * dm
        for k in orders:
            out[k][j] = mp.factorial(k) * lam[j] * c[k]
    return out


def jacobi_rule(m, alpha, beta):
    """Gauss rule of m nodes on [0, 1] for x**beta (1 - x)**alpha in mpf:
    Newton on the monic recurrence from velm's double nodes, weights from
    the orthonormal polynomials (Christoffel numbers)."""
    a, b = M(alpha), M(beta)
    ak, bk = [], []
    for k in range(m + 1):
        s = 2 * k + a + b
        if k == 0:
            t0 = (b - a) / (a + b + 2)
        else:
            t0 = (b * b - a * a) / (s * (s + 2))
        ak.append((1 + t0) / 2)
        if k == 0:
            bk.append(mp.mpf(0))
        elif k == 1:
            bk.append(4 * (1 + a) * (1 + b) / ((2 + a + b) ** 2 * (3 + a + b)) / 4)
        else:
            bk.append(4 * k * (k + a) * (k + b) * (k + a + b)
                      / (s * s * (s + 1) * (s - 1)) / 4)
    mu0 = mp.beta(a + 1, b + 1)
    guess = velm.node_set(m, 0, 0, float(alpha), float(beta)).nodes
    nodes, weights = [], []
    for g in guess:
        x = mp.mpf(float(g))
        for _ in range(100):
            p0, p1, q0, q1 = mp.mpf(0), mp.mpf(1), mp.mpf(0), mp.mpf(0)
            for k in range(m):
                p0, p1, q0, q1 = (p1, (x - ak[k]) * p1 - bk[k] * p0,
                                  q1, p1 + (x - ak[k]) * q1 - bk[k] * q0)
            dx = p1 / q1
            x -= dx
            if abs(dx) <= abs(x) * mp.mpf(2) ** (-mp.mp.prec + 8):
                break
        # orthonormal values: p_0 = 1/sqrt(mu0), sqrt(b_{k+1}) p_{k+1} = (x - a_k) p_k - sqrt(b_k) p_{k-1}
        pm, pc = mp.mpf(0), 1 / mp.sqrt(mu0)
        s = pc * pc
        for k in range(m - 1):
            pn = ((x - ak[k]) * pc - mp.sqrt(bk[k]) * pm) / mp.sqrt(bk[k + 1])
            pm, pc = pc, pn
            s += pc * pc
        nodes.append(x)
        weights.append(1 / s)
    return nodes, weights


def exact_weights(xs, alpha, beta, a=0, b=1, dps=None):
    """Integral over [a, b] of each Lagrange basis function of the mpf nodes
    xs against ((b - x)/h)**alpha ((x - a)/h)**beta, raising the precision
    until two runs agree (cancellation when a weight is far below the
    mass)."""
    n = len(xs)
    m = n // 2 + 2
    dps = DPS if dps is None else dps
    prev = None
    while True:
        with mp.workdps(dps):
            am, bm = M(a), M(b)
            h = bm - am
            ys, ws = jacobi_rule(m, alpha, beta)
            lam = lambdas(xs)
            w = [mp.mpf(0)] * n
            for y, wq in zip(ys, ws):
                t = am + h * y
                d = [t - x for x in xs]
                # l_j(t) = lam_j prod_{k != j} d_k from prefix and suffix products
                pre = [mp.mpf(1)] * (n + 1)
                for k in range(n):
                    pre[k + 1] = pre[k] * d[k]
                suf = mp.mpf(1)
                for j in range(n - 1, -1, -1):
                    w[j] += wq * lam[j] * pre[j] * suf
                    suf *= d[j]
            w = [h * v for v in w]
        if prev is not None:
            ok = all(abs(u - v) <= abs(v) * mp.mpf(10) ** -30 or v == 0
                     for u, v in zip(w, prev))
            if ok:
                return w
        prev = w
        dps += 60
        if dps > 2000:
            return w


def exact_rule_weights(kind, n, alpha, beta):
    """The weights of the exact rule (exact nodes, not velm's rounded ones),
    which velm's rules compute: the zeros for the weight times x for node 0
    and (1 - x) for node 1, the ends added, weights interpolatory. A weight
    far below the mass needs the nodes to more digits than the weight: the
    precision rises until two runs agree."""
    left = kind in ("radau-left", "lobatto")
    right = kind in ("radau-right", "lobatto")
    dps, prev = DPS, None
    while True:
        with mp.workdps(dps):
            if not left and not right:
                w = jacobi_rule(n, alpha, beta)[1]
            else:
                zs = jacobi_rule(n, alpha + right, beta + left)[0] if n else []
                xs = ([mp.mpf(0)] if left else []) + list(zs) + ([mp.mpf(1)] if right else [])
                w = exact_weights(xs, alpha, beta, dps=dps)
        if prev is not None and all(abs(u - v) <= abs(v) * mp.mpf(10) ** -30
                                    for u, v in zip(w, prev)):
            return w
        prev = w
        dps += 60
        if dps > 1000:
            return w


# ------------------------------------------------------------ derivative rows

def rows_sampled(n):
    if n <= 100:
        return list(range(n))
    mid = np.linspace(4, n - 5, 10).astype(int).tolist()
    return sorted(set(list(range(4)) + mid + list(range(n - 4, n))))


def task_rule(args):
    kind, n, alpha, beta = args
    mp.mp.dps = DPS
    try:
        r = velm.rule(kind, n, alpha, beta)
    except Exception as e:  # noqa: BLE001 - reported as a refusal
        return (kind, n, alpha, beta, None, None, 0, 0, f"{type(e).__name__}: {e}", None)
    x = r.nodes
    if len(set(x.tolist())) != len(x):
        return (kind, n, alpha, beta, None, None, 0, 0, "repeated nodes", None)
    xs = [M(v) for v in x]
    lam = lambdas(xs)
    e1 = e2 = 0.0
    w1 = w2 = -1
    off = [0.0, 0.0]    # the entries off the diagonal alone, relative to the same scale
    bad = 0
    for i in rows_sampled(len(xs)):
        d1, d2 = exact_d12(xs, lam, i)
        a, c1 = row_error(r.D1[i], d1)
        b, c2 = row_error(r.D2[i], d2)
        bad += c1 + c2
        for k, (got, ex, full) in enumerate(((r.D1[i], d1, a), (r.D2[i], d2, b))):
            masked = list(ex)
            masked[i] = mp.mpf(got[i])      # the diagonal counted exact
            off[k] = max(off[k], row_error(got, masked)[0])
        if a > e1:
            e1, w1 = a, i
        if b > e2:
            e2, w2 = b, i
    # weights: relative per normal weight against the exact integrals of the basis
    ew = None
    lost = 0
    if len(xs) <= 102:
        wx = exact_rule_weights(kind, n, alpha, beta)
        ew = 0.0
        for g, e in zip(r.weights, wx):
            if abs(e) < DBL_MIN:
                continue
            g = float(g)
            if not math.isfinite(g) or abs(g) < DBL_MIN:
                lost += 1
                continue
            ew = max(ew, float(abs((mp.mpf(g) - e) / e)) / EPS)
    return (kind, n, alpha, beta, (e1, w1, off[0]), (e2, w2, off[1]), bad, lost, None, ew)


def section_rules(pool, quick, bad_list):
    ns = list(range(2, 101)) if not quick else [2, 3, 4, 5, 7, 10, 15, 22, 33, 50, 70, 100]
    ns += [200, 500]
    tasks = [(k, n, a, b) for (a, b) in PAIRS for k in KINDS for n in ns]
    tasks.sort(key=lambda t: -t[1])  # long ones first
    res = pool.map(task_rule, tasks, chunksize=1)
    agg = {}
    for kind, n, a, b, d1, d2, nbad, lost, err, ew in res:
        row = agg.setdefault((a, b), {"d1": (0.0, None), "d2": (0.0, None), "nf": 0,
                                      "off": [0.0, 0.0],
                                      "w": (0.0, None), "lost": 0, "refused": []})
        if err is not None:
            row["refused"].append((kind, n, err))
            continue
        row["off"] = [max(row["off"][0], d1[2]), max(row["off"][1], d2[2])]
        if d1[0] >= row["d1"][0]:
            row["d1"] = (d1[0], (kind, n, d1[1]))
        if d2[0] >= row["d2"][0]:
            row["d2"] = (d2[0], (kind, n, d2[1]))
        if ew is not None and ew >= row["w"][0]:
            row["w"] = (ew, (kind, n))
        row["nf"] += nbad
        row["lost"] += lost
        for name, e in (("D1", d1), ("D2", d2)):
            if e[0] > BAD:
                bad_list.append((f"rule {name}", e[0],
                                 f"velm.rule('{kind}', {n}, {a}, {b}).{name}[{e[1]}]"))
        if ew is not None and ew > BAD:
            bad_list.append(("rule weights", ew, f"velm.rule('{kind}', {n}, {a}, {b}).weights"))
        if nbad:
            bad_list.append(("rule D1/D2 non-finite", float(nbad),
                             f"velm.rule('{kind}', {n}, {a}, {b})"))
    print(f"### Derivative matrices and weights of velm.rule (n_interior = "
          f"{ns[0]}..{ns[-3]}, 200, 500; rows sampled above 100; weights to n = 100)\n")
    print("| alpha, beta | D1 worst (kind, n, row) | D2 worst (kind, n, row) | off the diagonal: "
          "D1, D2 | non-finite | weights, relative (kind, n) | normal weights lost |")
    print("|---|---|---|---|---|---|---|")
    for (a, b) in PAIRS:
        row = agg[(a, b)]
        d1, d2, w = row["d1"], row["d2"], row["w"]
        print(f"| {a:g}, {b:g} | {fmt(d1[0])} {where(d1[1])} | {fmt(d2[0])} {where(d2[1])} | "
              f"{fmt(row['off'][0])}, {fmt(row['off'][1])} | {row['nf']} | {fmt(w[0])} {where(w[1])} | {row['lost']} |")
        if row["refused"]:
            kinds = sorted({(k, e) for k, _, e in row["refused"]})
            for k, e in kinds:
                nn = [n for kk, n, ee in row["refused"] if kk == k and ee == e]
                print(f"|   refused: {k} n = {compress(nn)} | {e} | | | | | |")
    print()


def where(w):
    if w is None:
        return ""
    return "(" + ", ".join(str(v) for v in w) + ")"


def compress(ns):
    ns = sorted(ns)
    if len(ns) > 3 and ns[-1] - ns[0] + 1 == len(ns):
        return f"{ns[0]}..{ns[-1]}"
    return ", ".join(map(str, ns))


# --------------------------------------------------------------- interpolation

def interp_points(x):
    n = len(x)
    pts = []
    for t in (0.3, 0.123456789, 0.7071067811865476, 0.999):
        pts.append(("inside", t))
    for j in (0, 1, n // 2, n - 2, n - 1):
        for dlt in (1e-12, -1e-9, 1e-6, -1e-3):
            t = float(x[j]) + dlt
            if 0 <= t <= 1:
                pts.append(("within 1e-12..1e-3 of a node", t))
    for j in (0, 1, n // 2, n - 1):
        pts.append(("on a node", float(x[j])))
    for t in (-1e-8, -0.5, 2.0, 1e3):
        pts.append(("outside", t))
    return pts


def task_interp(args):
    label, x, cat, t = args
    mp.mp.dps = DPS
    xs = [M(v) for v in x]
    lam = lambdas(xs)
    n = len(xs)
    orders = list(range(n))
    ex = poly_rows(xs, lam, M(t), orders)
    out = []
    for k in orders:
        got = velm.interp(x, np.array([t]), k)[0]
        e, nb = row_error(got, ex[k])
        over = sum(1 for v in ex[k] if abs(v) > DBL_MAX)
        out.append((k, e, nb, over))
    return label, cat, t, out


def section_interp(pool, bad_list):
    sets = [("100 Lobatto", "velm.rule('lobatto', 98).nodes", velm.rule("lobatto", 98).nodes),
            ("50 Gauss", "velm.rule('gauss', 50).nodes", velm.rule("gauss", 50).nodes)]
    tasks = []
    for label, _, x in sets:
        for cat, t in interp_points(x):
            tasks.append((label, x, cat, t))
    res = pool.map(task_interp, tasks, chunksize=1)
    code = {label: c for label, c, _ in sets}
    agg = {}
    for label, cat, t, out in res:
        for k, e, nb, over in out:
            band = "0" if k == 0 else "1-2" if k <= 2 else "3-10" if k <= 10 else "11+"
            key = (label, cat, band)
            cur = agg.setdefault(key, [0.0, None, 0, 0])
            if e >= cur[0]:
                cur[0], cur[1] = e, (t, k)
            cur[2] += nb
            cur[3] += over
            if e > BAD or nb:
                bad_list.append((f"interp {label} order {k}", e if not nb else float("nan"),
                                 f"x = {code[label]}; velm.interp(x, [{t!r}], {k})"))
    print("### velm.interp, orders 0 to n - 1\n")
    print("| nodes | points | order 0 | orders 1-2 | orders 3-10 | orders 11+ | worst at (point, order) | non-finite | exact entries beyond double |")
    print("|---|---|---|---|---|---|---|---|---|")
    cats = ["inside", "within 1e-12..1e-3 of a node", "on a node", "outside"]
    for label, _, _ in sets:
        for cat in cats:
            cells, worst, nb, over = [], (0.0, None), 0, 0
            for band in ("0", "1-2", "3-10", "11+"):
                cur = agg.get((label, cat, band))
                if cur is None:
                    cells.append("-")
                    continue
                cells.append(fmt(cur[0]))
                nb += cur[2]
                over += cur[3]
                if cur[0] >= worst[0]:
                    worst = (cur[0], cur[1])
            wt = "" if worst[1] is None else f"({worst[1][0]:g}, {worst[1][1]})"
            print(f"| {label} | {cat} | " + " | ".join(cells) + f" | {wt} | {nb} | {over} |")
    print()


# --------------------------------------------------- node_set and matrices

def task_node_set(args):
    """P', P'', P''' at the nodes of node_set, P = prod (x - x_j): with
    Q = P / (x - x_i), P^(k)(x_i) = k Q^(k-1)(x_i), so P' = 1/lambda_i,
    P'' = 2 P' s1, P''' = 3 P' (s1^2 - s2), s_k = sum 1/(x_i - x_k)^k. Each
    error is relative to |P'| times the magnitudes' sum (|P'| itself for P')."""
    n, wz, wo, a, b = args
    mp.mp.dps = DPS
    r = velm.node_set(n, wz, wo, a, b)
    xs = [M(v) for v in r.nodes]
    lam = lambdas(xs)
    worst = [0.0, 0.0, 0.0]
    nb = 0
    for i, xi in enumerate(xs):
        s1 = s1a = s2 = mp.mpf(0)
        for k, xk in enumerate(xs):
            if k != i:
                v = 1 / (xi - xk)
                s1 += v
                s1a += abs(v)
                s2 += v * v
        p1 = 1 / lam[i]
        exact = [p1, 2 * p1 * s1, 3 * p1 * (s1 * s1 - s2)]
        scale = [abs(p1), 2 * abs(p1) * s1a, 3 * abs(p1) * (s1a * s1a + s2)]
        for k, got in enumerate((r.deriv1[i], r.deriv2[i], r.deriv3[i])):
            g = float(got)
            if not math.isfinite(g):
                nb += 1
                continue
            if scale[k] == 0:
                continue
            worst[k] = max(worst[k], float(abs(mp.mpf(g) - exact[k]) / scale[k]) / EPS)
    return args, worst, nb


def task_matrices(args):
    """A and B against the exact rows on the returned nodes and on the unit
    set t (nodes = a + h t) over h and h**2; w against the exact Gauss
    weights of the interior zeros, normalised to sum 1."""
    n, wz, wo, a, b, iv = args
    mp.mp.dps = DPS
    r = velm.matrices(n, wz, wo, a, b, iv)
    t = velm.node_set(n, wz, wo, a, b).nodes
    h = M(iv[1] - iv[0])
    out = {}
    for label, nodes, s1, s2 in (("x", r.nodes, 1, 1), ("t", t, h, h * h)):
        xs = [M(v) for v in nodes]
        lam = lambdas(xs)
        eA = eB = 0.0
        for i in range(len(xs)):
            d1, d2 = exact_d12(xs, lam, i)
            eA = max(eA, row_error(r.A[i], [v / s1 for v in d1])[0])
            eB = max(eB, row_error(r.B[i], [v / s2 for v in d2])[0])
        out[label] = (eA, eB)
    g = jacobi_rule(n, a, b)[1] if n else []
    mass = mp.fsum(g)
    ex = ([mp.mpf(0)] if wz else []) + [v / mass for v in g] + ([mp.mpf(0)] if wo else [])
    ew = 0.0
    for got, e in zip(r.w, ex):
        if e == 0:
            ew = max(ew, abs(float(got)) / EPS)
        else:
            ew = max(ew, float(abs((M(got) - e) / e)) / EPS)
    return args, out, ew


def section_sets(pool, bad_list):
    cases = [(n, wz, wo, a, b) for (a, b) in [(0, 0), (1, 1), (-0.5, 0.5), (46.9, -0.8),
                                              (-0.9999, 500), (250, 3)]
             for (wz, wo) in [(0, 0), (1, 0), (0, 1), (1, 1)] for n in (1, 3, 10, 30, 100)]
    res = pool.map(task_node_set, cases, chunksize=1)
    worst = [(0.0, None)] * 3
    nb = 0
    for args, w, c in res:
        nb += c
        for k in range(3):
            if w[k] >= worst[k][0]:
                worst[k] = (w[k], args)
            if w[k] > BAD:
                bad_list.append((f"node_set deriv{k + 1}", w[k],
                                 f"velm.node_set{args}.deriv{k + 1}"))
    print("### velm.node_set: P', P'' and P''' at the nodes (n_interior 1, 3, 10, 30, 100; "
          "every end choice; exponents (0, 0), (1, 1), (-0.5, 0.5), (46.9, -0.8), (-0.9999, 500), "
          "(250, 3)); P' relative, P'' and P''' relative to |P'| times the sum of their terms' "
          "magnitudes\n")
    print("| P' (n, with_zero, with_one, alpha, beta) | P'' | P''' | non-finite |")
    print("|---|---|---|---|")
    print("| " + " | ".join(f"{fmt(e)} {where(a)}" for e, a in worst) + f" | {nb} |")
    print()

    mc = [(n, wz, wo, a, b, iv) for (a, b) in [(0, 0), (-0.5, 0.5), (46.9, -0.8), (250, 3)]
          for (wz, wo) in [(0, 0), (1, 1)] for n in (3, 10, 30, 100)
          for iv in [(0.0, 1.0), (1e6, 1e6 + 1), (-1.0, 1.0), (1.0, 3.0)]]
    res = pool.map(task_matrices, mc, chunksize=1)
    agg = {}
    for args, out, ew in res:
        iv = args[5]
        cur = agg.setdefault(iv, {"Ax": (0, None), "Bx": (0, None), "At": (0, None),
                                  "Bt": (0, None), "w": (0, None)})
        for key, e in (("Ax", out["x"][0]), ("Bx", out["x"][1]), ("At", out["t"][0]),
                       ("Bt", out["t"][1]), ("w", ew)):
            if e >= cur[key][0]:
                cur[key] = (e, args[:5])
        for key, e in (("A", out["t"][0]), ("B", out["t"][1]), ("w", ew)):
            if e > BAD:
                bad_list.append((f"matrices {key} (unit set)", e, f"velm.matrices{args}.{key}"))
    print("### velm.matrices (n_interior 3, 10, 30, 100; Gauss and Lobatto sets; exponents "
          "(0, 0), (-0.5, 0.5), (46.9, -0.8), (250, 3)): A and B against the rows on the returned "
          "nodes / on the unit set over h and h^2; w relative per weight\n")
    print("| interval | A: on nodes / on the unit set (n, wz, wo, alpha, beta) | B | w |")
    print("|---|---|---|---|")
    for iv, cur in agg.items():
        print(f"| [{iv[0]:g}, {iv[1]:.10g}] | {fmt(cur['Ax'][0])} / {fmt(cur['At'][0])} "
              f"{where(cur['At'][1])} | {fmt(cur['Bx'][0])} / {fmt(cur['Bt'][0])} "
              f"{where(cur['Bt'][1])} | {fmt(cur['w'][0])} {where(cur['w'][1])} |")
    print()


# ------------------------------------------------------------ mesh operators

def task_mesh_ops(args):
    """D1, D2, J and W of a mesh without a body, against the rows velm forms:
    each element's rows on its unit nodes s over h and h**2 (at an inner
    Lobatto break the mean of the two elements'), J the left element's D1 row
    at the break minus the right one's, W the sum of h times the unit
    weights of f dx. D1 and D2 also against the rows on M.x."""
    name, breaks, nint, kind, a, b = args
    mp.mp.dps = DPS
    Mh = velm.mesh(breaks, nint, kind, a, b)
    x = Mh.x
    N = len(x)
    D1, D2, J = Mh.D1.toarray(), Mh.D2.toarray(), Mh.J.toarray()
    if kind == "lobatto":
        unit = velm.rule("lobatto", nint, a, b).nodes
    else:
        unit = np.concatenate([[0.0], velm.rule("radau-right", nint, a, b).nodes])
    ss = [M(v) for v in unit]
    p = len(ss)
    lam = lambdas(ss)
    urows = [exact_d12(ss, lam, i) for i in range(p)]
    # velm's unit weights: Lobatto, the exact rule for exponents (0, 0), else the
    # interpolatory weights of its nodes; Radau, 0 at the left end and those
    # of the right Radau points alone
    if kind == "lobatto":
        uw = (exact_rule_weights("lobatto", nint, 0, 0) if (a, b) == (0, 0)
              else exact_weights(ss, 0, 0))
    else:
        uw = [mp.mpf(0)] + (exact_rule_weights("radau-right", nint, 0, 0) if (a, b) == (0, 0)
                            else exact_weights(ss[1:], 0, 0))
    rows1 = [dict() for _ in range(N)]
    rows2 = [dict() for _ in range(N)]
    xrows1 = [dict() for _ in range(N)]
    xrows2 = [dict() for _ in range(N)]
    count = [0] * N
    W = [mp.mpf(0)] * N
    jrows = []
    for e in range(len(breaks) - 1):
        lo, hi = breaks[e], breaks[e + 1]
        idx = [i for i in range(N) if lo <= x[i] <= hi]
        assert len(idx) == p
        h = M(float(hi) - float(lo))
        xs = [M(x[i]) for i in idx]
        xl = lambdas(xs)
        for k, gi in enumerate(idx):
            W[gi] += h * uw[k]
            if kind == "radau" and k == 0:
                continue   # the left end is a collocation point of the element before it
            d1, d2 = urows[k]
            x1, x2 = exact_d12(xs, xl, k)
            count[gi] += 1
            for c, gj in enumerate(idx):
                rows1[gi][gj] = rows1[gi].get(gj, 0) + d1[c] / h
                rows2[gi][gj] = rows2[gi].get(gj, 0) + d2[c] / (h * h)
                xrows1[gi][gj] = xrows1[gi].get(gj, 0) + x1[c]
                xrows2[gi][gj] = xrows2[gi].get(gj, 0) + x2[c]
        if kind == "lobatto" and e + 1 < len(breaks) - 1:
            jrows.append({idx[c]: urows[p - 1][0][c] / h for c in range(p)})
        if kind == "lobatto" and e > 0:
            for c in range(p):
                jrows[e - 1][idx[c]] = jrows[e - 1].get(idx[c], 0) - urows[0][0][c] / h
    err = {"D1": 0.0, "D2": 0.0, "D1 on M.x": 0.0, "D2 on M.x": 0.0, "J": 0.0, "W": 0.0}
    first = 1 if kind == "radau" else 0
    for i in range(first, N):
        for key, got, rows in (("D1", D1, rows1), ("D2", D2, rows2),
                               ("D1 on M.x", D1, xrows1), ("D2 on M.x", D2, xrows2)):
            full = [mp.mpf(0)] * N
            for j, v in rows[i].items():
                full[j] = v / count[i]
            err[key] = max(err[key], row_error(got[i], full)[0])
    for r, jr in enumerate(jrows):
        full = [mp.mpf(0)] * N
        for j, v in jr.items():
            full[j] = v
        err["J"] = max(err["J"], row_error(J[r], full)[0])
    err["W"] = weight_errors(Mh.W, W)[0]
    return name, err


def section_mesh_ops(pool, bad_list):
    meshes = [("lobatto, breaks 0 0.25 0.6 1, 5 interior", [0, 0.25, 0.6, 1], 5, "lobatto", 0, 0),
              ("lobatto, 11 breaks from 1e6 step 0.1, 8 interior",
               [1e6 + 0.1 * k for k in range(11)], 8, "lobatto", 0, 0),
              ("lobatto, breaks 0 0.25 0.6 1, 12 interior, (0.5, 2)", [0, 0.25, 0.6, 1], 12,
               "lobatto", 0.5, 2),
              ("lobatto, breaks 0 1e-3 1, 30 interior", [0, 1e-3, 1], 30, "lobatto", 0, 0),
              ("radau, breaks 0 0.25 0.6 1, 4 interior", [0, 0.25, 0.6, 1], 4, "radau", 0, 0),
              ("radau, breaks -1 0 3, 20 interior, (1, 0)", [-1, 0, 3], 20, "radau", 1, 0)]
    res = pool.map(task_mesh_ops, meshes, chunksize=1)
    print("### velm.mesh operators without a body: D1 and D2 against the rows velm forms (unit "
          "nodes over h and h^2, the mean at inner Lobatto breaks) / the rows on M.x; J; W "
          "relative per weight\n")
    print("| mesh | D1 | D2 | J | W |")
    print("|---|---|---|---|---|")
    for (name, err), m in zip(res, meshes):
        print(f"| {name} | {fmt(err['D1'])} / {fmt(err['D1 on M.x'])} | "
              f"{fmt(err['D2'])} / {fmt(err['D2 on M.x'])} | {fmt(err['J'])} | {fmt(err['W'])} |")
        for key in ("D1", "D2", "J", "W"):
            if err[key] > BAD:
                bad_list.append((f"mesh {key}", err[key],
                                 f"velm.mesh({m[1]}, {m[2]}, '{m[3]}', {m[4]}, {m[5]}).{key}"))
    print()


# ------------------------------------------------------------------ mesh_interp

def even_rows(us, tm, order, um=None):
    """Row of d^order/dx^order of Y(x**2), Y the interpolant on the u nodes
    us (um: the u at which Y is evaluated, tm**2 unless given)."""
    lam = lambdas(us)
    f = poly_rows(us, lam, tm * tm if um is None else um, [0, 1, 2, 3])
    if order == 0:
        return f[0]
    if order == 1:
        return [2 * tm * v for v in f[1]]
    if order == 2:
        return [2 * p + 4 * tm * tm * q for p, q in zip(f[1], f[2])]
    return [12 * tm * q + 8 * tm ** 3 * c for q, c in zip(f[2], f[3])]


def task_mesh(args):
    """Three references: the polynomial through the mesh's own nodes M.x
    (what a caller sees); the one velm evaluates, on its elements' unit nodes
    s (M.x is a + h s rounded) at the exact (t - a)/h, derivatives over
    h**k; and that at the rounded (t - a)/h velm evaluates it at."""
    name, breaks, nint, kind, a, b, geom, pts = args
    mp.mp.dps = DPS
    Mh = velm.mesh(breaks, nint, kind, a, b, geom)
    x = Mh.x
    dim = {"slab": 1, "cylinder": 2, "sphere": 3}.get(geom)
    if kind == "lobatto":
        unit = velm.rule("lobatto", nint, a, b).nodes
    else:
        unit = np.concatenate([[0.0], velm.rule("radau-right", nint, a, b).nodes])
    res = []
    for order in range(4):
        L = velm.mesh_interp(Mh, np.array(pts), order).toarray()
        worst = [0.0, 0.0, 0.0]
        nb = 0
        for r, t in enumerate(pts):
            e = max(int(np.searchsorted(breaks, t, side="left")) - 1, 0)
            lo, hi = breaks[e], breaks[e + 1]
            idx = [i for i in range(len(x)) if lo <= x[i] <= hi]
            tm = M(t)
            hm = M(float(hi) - float(lo))      # the element's h as velm forms it
            if geom is not None and e == 0:
                us = [M(v) for v in velm.node_set(len(idx) - 1, 0, 1, a, dim / 2 - 1).nodes]
                on_x = even_rows([M(x[i]) ** 2 for i in idx], tm, order)
                on_unit = [v / hm ** order for v in even_rows(us, tm / hm, order)]
                xh = t / float(hm)
                on_round = [v / hm ** order for v in even_rows(us, M(xh), order, M(xh * xh))]
            else:
                xs = [M(x[i]) for i in idx]
                on_x = poly_rows(xs, lambdas(xs), tm, [order])[order]
                ss = [M(v) for v in unit]
                on_unit = [v / hm ** order for v in
                           poly_rows(ss, lambdas(ss), (tm - M(lo)) / hm, [order])[order]]
                vr = M(min(max((t - float(lo)) / float(hm), 0.0), 1.0))
                on_round = [v / hm ** order for v in poly_rows(ss, lambdas(ss), vr, [order])[order]]
            for k, exr in enumerate((on_x, on_unit, on_round)):
                full = [mp.mpf(0)] * len(x)
                for i, v in zip(idx, exr):
                    full[i] = v
                err, c = row_error(L[r], full)
                if k == 0:
                    nb += c
                worst[k] = max(worst[k], err)
        res.append((order, worst[0], worst[1], worst[2], nb))
    return name, res


def section_mesh(pool, bad_list):
    pts = [0.01, 0.1, 0.2499, 0.2501, 0.4, 0.59999, 0.77, 0.999]
    meshes = [("lobatto, breaks 0 0.25 0.6 1, 5 interior", [0, 0.25, 0.6, 1], 5, "lobatto", 0, 0, None),
              ("lobatto, breaks 0 0.25 0.6 1, 12 interior, (0.5, 2)", [0, 0.25, 0.6, 1], 12, "lobatto", 0.5, 2, None),
              ("radau, breaks 0 0.25 0.6 1, 4 interior", [0, 0.25, 0.6, 1], 4, "radau", 0, 0, None),
              ("sphere, breaks 0 0.25 0.6 1, 6 interior", [0, 0.25, 0.6, 1], 6, "lobatto", 0, 0, "sphere"),
              ("cylinder, breaks 0 0.5 1, 20 interior", [0, 0.5, 1], 20, "lobatto", 0, 0, "cylinder")]
    tasks = [m + (pts,) for m in meshes]
    res = pool.map(task_mesh, tasks, chunksize=1)
    print("### velm.mesh_interp at points inside the elements (0.01, 0.1, 0.2499, 0.2501, "
          "0.4, 0.59999, 0.77, 0.999)\n")
    print("Each cell: against the polynomial through the mesh's nodes M.x / through the "
          "elements' unit nodes s at the exact (t - a)/h / at (t - a)/h rounded as velm "
          "evaluates it (for a centre element, at (x/h)^2 rounded) (M.x is a + h s rounded; both roundings move a row by eps times its "
          "slope).\n")
    print("| mesh | order 0 | order 1 | order 2 | order 3 | non-finite |")
    print("|---|---|---|---|---|---|")
    for (name, out), m in zip(res, meshes):
        print(f"| {name} | " + " | ".join(f"{fmt(e)} / {fmt(u)} / {fmt(v)}" for _, e, u, v, _ in out)
              + f" | {sum(c for *_, c in out)} |")
        for order, _, _, e, c in out:
            if e > BAD or c:
                geom = "" if m[6] is None else f", geometry='{m[6]}'"
                bad_list.append((f"mesh_interp {name} order {order} (unit nodes, rounded (t - a)/h)", e,
                                 f"velm.mesh_interp(velm.mesh({m[1]}, {m[2]}, '{m[3]}', {m[4]}, {m[5]}{geom}), {pts}, {order})"))
    print()


# ------------------------------------------------------------------ integration

def task_integration(args):
    kind, n, iv = args
    mp.mp.dps = DPS
    x = velm.rule(kind, n, 0, 0, iv).nodes
    Q = velm.integration(x, iv)
    xs = [M(v) for v in x]
    N = len(xs)
    a = M(iv[0])
    h = M(iv[1]) - a
    lam = lambdas(xs)
    ys, ws = jacobi_rule(N // 2 + 2, 0, 0)
    worst = 0.0
    nb = 0
    for i in range(N):
        L = xs[i] - a
        row = [mp.mpf(0)] * N
        for y, wq in zip(ys, ws):
            t = a + L * y
            d = [t - v for v in xs]
            pre = [mp.mpf(1)] * (N + 1)
            for k in range(N):
                pre[k + 1] = pre[k] * d[k]
            suf = mp.mpf(1)
            for j in range(N - 1, -1, -1):
                row[j] += wq * lam[j] * pre[j] * suf
                suf *= d[j]
        for j in range(N):
            g = float(Q[i, j])
            if not math.isfinite(g):
                nb += 1
                continue
            worst = max(worst, float(abs(mp.mpf(g) - L * row[j]) / h) / EPS)
    return kind, n, tuple(iv), worst, nb


def section_integration(pool, bad_list):
    ivs = [(0.0, 1.0), (1e6, 1e6 + 1), (-1.0, 1.0), (1.0, 3.0)]
    ns = [1, 3, 10, 30, 100]
    tasks = [(k, n, iv) for iv in ivs for k in ("gauss", "radau-right", "lobatto") for n in ns]
    tasks.sort(key=lambda t: -t[1])
    res = pool.map(task_integration, tasks, chunksize=1)
    agg = {}
    for kind, n, iv, e, nb in res:
        cur = agg.setdefault(iv, [0.0, None, 0])
        if e >= cur[0]:
            cur[0], cur[1] = e, (kind, n)
        cur[2] += nb
        if e > BAD or nb:
            bad_list.append((f"integration on {iv}", e,
                             f"x = velm.rule('{kind}', {n}, 0, 0, {iv}).nodes; velm.integration(x, {iv})"))
    print("### velm.integration on the nodes of Gauss, right Radau and Lobatto rules "
          "(n_interior 1, 3, 10, 30, 100), error relative to h\n")
    print("| interval | worst (kind, n) | non-finite |")
    print("|---|---|---|")
    for iv in ivs:
        cur = agg[iv]
        print(f"| [{iv[0]:g}, {iv[1]:.10g}] | {fmt(cur[0])} {where(cur[1])} | {cur[2]} |")
    print()


# ----------------------------------------------------- quadrature, barycentric

def node_family(name, n):
    if name == "equispaced":
        return np.linspace(0, 1, n)
    if name == "Chebyshev":
        return np.sort(0.5 - 0.5 * np.cos(np.pi * (np.arange(n) + 0.5) / n))
    if name == "Lobatto":
        return velm.rule("lobatto", n - 2).nodes
    if name == "Gauss (46.9, -0.8)":
        return velm.rule("gauss", n, 46.9, -0.8).nodes
    raise ValueError(name)


def weight_errors(got, exact):
    """(worst relative error of a normal weight, worst error relative to the
    largest |weight|, normal weights velm gives as zero or subnormal)."""
    big = max(abs(e) for e in exact)
    rel = to_max = 0.0
    lost = 0
    for g, e in zip(got, exact):
        g = float(g)
        if not math.isfinite(g):
            lost += 1
            continue
        to_max = max(to_max, float(abs(mp.mpf(g) - e) / big) / EPS)
        if abs(e) < DBL_MIN:
            continue
        if abs(g) < DBL_MIN:
            lost += 1
            continue
        rel = max(rel, float(abs((mp.mpf(g) - e) / e)) / EPS)
    return rel, to_max, lost


def task_quadrature(args):
    fam, n, a, b, iv = args
    mp.mp.dps = DPS
    x = node_family(fam, n)
    lo, hi = iv
    xx = lo + (hi - lo) * x
    if iv != (0.0, 1.0):
        xx = np.clip(xx, lo, hi)
    w = velm.quadrature(xx, a, b, iv)
    xs = [M(v) for v in xx]
    out = weight_errors(w, exact_weights(xs, a, b, lo, hi))
    # A Jacobi node set with its own exponents: velm gives the exact rule's weights.
    rule = {"Lobatto": ("lobatto", n - 2, (0, 0)),
            "Gauss (46.9, -0.8)": ("gauss", n, (46.9, -0.8))}.get(fam)
    own = None
    if rule is not None and rule[2] == (a, b):
        ex = [M(hi - lo) * v for v in exact_rule_weights(rule[0], rule[1], a, b)]
        own = weight_errors(w, ex)
    return fam, n, a, b, iv, out, own


def task_barycentric(args):
    fam, n, scale, shift = args
    mp.mp.dps = DPS
    x = node_family(fam, n) * scale + shift
    if len(set(x.tolist())) != len(x):
        return fam, n, scale, shift, None, 0
    w = velm.barycentric(x)
    lam = lambdas([M(v) for v in x])
    big = max(abs(v) for v in lam)
    worst, nb = 0.0, 0
    for g, e in zip(w, lam):
        e = e / big
        g = float(g)
        if not math.isfinite(g):
            nb += 1
            continue
        worst = max(worst, float(abs((mp.mpf(g) - e) / e)) / EPS)
    return fam, n, scale, shift, worst, nb


def section_weights(pool, bad_list):
    fams = ["equispaced", "Chebyshev", "Lobatto", "Gauss (46.9, -0.8)"]
    qt = []
    for fam in fams:
        for n in (3, 10, 30, 60):
            for (a, b) in [(0, 0), (-0.5, 0.5), (46.9, -0.8), (250, 3), (-0.9999, 500)]:
                for iv in [(0.0, 1.0), (1.0, 3.0)]:
                    qt.append((fam, n, a, b, iv))
    res = pool.map(task_quadrature, qt, chunksize=1)
    agg = {}
    ns = sorted({t[1] for t in qt})
    for fam, n, a, b, iv, out, own in res:
        for what, e in (("interpolatory weights of the given doubles", out),
                        ("the exact rule (a Jacobi set, its own exponents)", own)):
            if e is None or (own is not None and what.startswith("interp")):
                continue
            cur = agg.setdefault((fam, what), {}).setdefault(n, [0.0, 0.0, 0])
            cur[0] = max(cur[0], e[1])
            cur[1] = max(cur[1], e[0])
            cur[2] += e[2]
            if e[1] > BAD or e[2]:
                bad_list.append((f"quadrature, {fam} nodes, relative to the largest weight", e[1],
                                 f"velm.quadrature(<{fam} nodes, n = {n}, on {iv}>, {a}, {b}, {iv})"
                                 f" (relative per weight {fmt(e[0])})"))
    print("### velm.quadrature on given nodes (exponents (0, 0), (-0.5, 0.5), (46.9, -0.8), "
          "(250, 3), (-0.9999, 500); on [0, 1] and [1, 3]): worst error relative to the largest "
          "weight / relative per weight, for each node count\n")
    print("| nodes | against | " + " | ".join(f"n = {n}" for n in ns) + " | normal weights lost |")
    print("|---|---|" + "---|" * len(ns) + "---|")
    for (fam, what), row in agg.items():
        print(f"| {fam} | {what} | " + " | ".join(
            f"{fmt(row[n][0])} / {fmt(row[n][1])}" if n in row else "-" for n in ns)
            + f" | {sum(v[2] for v in row.values())} |")
    print()

    bt = [(fam, n, s, c) for fam in fams for n in (3, 10, 50, 100, 300)
          for (s, c) in [(1.0, 0.0), (1e-300, 0.0), (1.0, 1e6), (1e200, -3e200)]]
    res = pool.map(task_barycentric, bt, chunksize=1)
    agg = {}
    for fam, n, s, c, e, nb in res:
        if e is None:
            continue
        key = (s, c)
        cur = agg.setdefault(key, [0.0, None, 0])
        if e >= cur[0]:
            cur[0], cur[1] = e, (fam, n)
        cur[2] += nb
        if e > BAD or nb:
            bad_list.append(("barycentric", e, f"velm.barycentric(<{fam} nodes, n = {n}> * {s} + {c})"))
    print("### velm.barycentric (equispaced, Chebyshev, Lobatto, Gauss (46.9, -0.8) nodes; "
          "n 3, 10, 50, 100, 300), relative per weight\n")
    print("| nodes | worst (family, n) | non-finite |")
    print("|---|---|---|")
    for (s, c), cur in agg.items():
        print(f"| x * {s:g} + {c:g} | {fmt(cur[0])} {where(cur[1])} | {cur[2]} |")
    print()


# ------------------------------------------------------------------- symmetric

def task_symmetric(args):
    n, geom, alpha = args
    mp.mp.dps = DPS
    dim = {"slab": 1, "cylinder": 2, "sphere": 3}[geom]
    s = velm.symmetric(n, geom, alpha)
    # velm works in u = x**2 on its double u nodes (the nodes of the right
    # Radau set for u**((dim - 2)/2) (1 - u)**alpha); x is their square root
    u = velm.node_set(n, 0, 1, alpha, dim / 2 - 1).nodes
    if not np.array_equal(np.sqrt(u), s.nodes):
        raise AssertionError(f"symmetric({n}, {geom}, {alpha}): nodes are not sqrt of node_set's")
    us = [M(v) for v in u]
    N = len(us)
    lam = lambdas(us)
    eL, nb = 0.0, 0
    for i in range(N):
        d1, d2 = exact_d12(us, lam, i)
        row = [4 * us[i] * q + 2 * dim * p for p, q in zip(d1, d2)]
        e, c = row_error(s.L[i], row)
        eL = max(eL, e)
        nb += c
    d1, _ = exact_d12(us, lam, N - 1)
    eg, c = row_error(s.g, [2 * p for p in d1])
    nb += c
    # W_j = (dim/2) integral over [0, 1] of l_j(u) u**(dim/2 - 1) du
    if alpha == 0 and n > 0:
        # velm gives the exact Gauss rule's Christoffel numbers and 0 at the surface
        ex = jacobi_rule(n, 0, dim / 2 - 1)[1] + [mp.mpf(0)]
    elif alpha == 1:
        # the nodes are the right Radau set of u**beta: velm gives that exact rule
        ex = exact_rule_weights("radau-right", n, 0, dim / 2 - 1)
    else:
        ex = exact_weights(us, 0, dim / 2 - 1)
    ex = [dim * v / 2 for v in ex]
    big = max(abs(v) for v in ex)
    eW = 0.0
    for g, e in zip(s.W, ex):
        den = abs(e) if abs(e) > big * 1e-8 else big   # the surface weight is 0 for alpha = 0
        eW = max(eW, float(abs(mp.mpf(float(g)) - e) / den) / EPS)
    esum = float(abs(mp.fsum(M(v) for v in s.W) - 1)) / EPS
    return n, geom, alpha, eL, eg, eW, esum, nb


def section_symmetric(pool, bad_list):
    tasks = [(n, g, a) for g in ("slab", "cylinder", "sphere") for a in (0, 1, 50)
             for n in (1, 2, 3, 5, 10, 20, 50, 100)]
    tasks.sort(key=lambda t: -t[0])
    res = pool.map(task_symmetric, tasks, chunksize=1)
    agg = {}
    for n, g, a, eL, eg, eW, es, nb in res:
        cur = agg.setdefault((g, a), {"L": (0, 0), "g": (0, 0), "W": (0, 0), "s": (0, 0), "nb": 0})
        for k, e in (("L", eL), ("g", eg), ("W", eW), ("s", es)):
            if e >= cur[k][0]:
                cur[k] = (e, n)
            if e > BAD and k != "s":
                bad_list.append((f"symmetric {k}", e, f"velm.symmetric({n}, '{g}', {a}).{k}"))
        cur["nb"] += nb
    print("### velm.symmetric (n_interior 1, 2, 3, 5, 10, 20, 50, 100): L and g relative to "
          "their row's largest entry, W relative per weight, |sum W - 1|\n")
    print("| geometry, alpha | L (n) | g (n) | W (n) | sum W - 1 (n) | non-finite |")
    print("|---|---|---|---|---|---|")
    for (g, a), cur in agg.items():
        print(f"| {g}, {a} | " + " | ".join(f"{fmt(cur[k][0])} ({cur[k][1]})" for k in "LgWs")
              + f" | {cur['nb']} |")
    print()


# ----------------------------------------------------- mass and tiny weights

def task_mass(args):
    kind, n, a, b, iv = args
    mp.mp.dps = DPS
    try:
        r = velm.rule(kind, n, a, b, iv)
    except Exception as e:  # noqa: BLE001
        return args, None, f"{type(e).__name__}: {e}"
    h = M(iv[1]) - M(iv[0])
    exact = h * mp.beta(M(a) + 1, M(b) + 1)
    got = mp.fsum(M(v) for v in r.weights)
    if exact > DBL_MAX or exact < DBL_MIN:
        return args, None, f"mass {mp.nstr(exact, 5)} outside the normal range"
    return args, float(abs(got - exact) / exact) / EPS, None


def section_mass(pool, bad_list):
    cases = []
    for kind in ("gauss", "radau-left", "radau-right", "lobatto"):
        for (n, a, b) in [(3, 5000, 0), (3, 0, 5000), (5, 1e10, 0), (5, 0, 1e10), (5, 1e5, 3),
                          (10, 300, 300), (4, 500, 500), (20, 1e3, 1e3), (8, 1e6, 0.5),
                          (30, 5000, 5000 / 3), (2, 1e15, 0), (50, 2000, 2000)]:
            for iv in [(0.0, 1.0), (1.0, 3.0)]:
                cases.append((kind, n, a, b, iv))
    res = pool.map(task_mass, cases, chunksize=1)
    agg = {}
    notes = []
    for (kind, n, a, b, iv), e, note in res:
        key = (n, a, b)
        if note:
            notes.append(f"{kind} n = {n}, ({a:g}, {b:g}), {iv}: {note}")
            continue
        cur = agg.setdefault(key, [0.0, None])
        if e >= cur[0]:
            cur[0], cur[1] = e, (kind, iv)
        if e > BAD:
            bad_list.append(("rule mass", e, f"velm.rule('{kind}', {n}, {a}, {b}, {iv}).weights.sum()"
                             f" (exact h*B({a}+1, {b}+1))"))
    print("### Mass of rules with large exponents: sum of velm.rule weights against "
          "h B(alpha + 1, beta + 1), relative (Gauss, both Radau, Lobatto; on [0, 1] and [1, 3])\n")
    print("| n_interior | alpha, beta | worst (kind, interval) |")
    print("|---|---|---|")
    for (n, a, b), cur in agg.items():
        print(f"| {n} | {a:g}, {b:g} | {fmt(cur[0])} {where(cur[1])} |")
    for t in sorted(set(notes)):
        print(f"\n- not measured: {t}")
    print()


def task_tiny(args):
    kind, n, a, b = args
    mp.mp.dps = DPS
    r = velm.rule(kind, n, a, b)
    ex = exact_rule_weights(kind, n, a, b)
    worst, lost, smallest = 0.0, 0, None
    for g, e in zip(r.weights, ex):
        if abs(e) < DBL_MIN:
            continue
        smallest = e if smallest is None or e < smallest else smallest
        g = float(g)
        if not math.isfinite(g) or abs(g) < DBL_MIN:
            lost += 1
            continue
        worst = max(worst, float(abs((mp.mpf(g) - e) / e)) / EPS)
    # below the normal range: the error in units of the subnormal spacing 2**-1074
    sub = [float(abs(M(g) - e) / mp.mpf(2) ** -1074) for g, e in zip(r.weights, ex)
           if abs(e) < DBL_MIN and abs(e) >= mp.mpf(2) ** -1075]
    return args, worst, lost, smallest, min(ex), (max(sub) if sub else None)


def section_tiny(pool, bad_list):
    cases = [("gauss", 20, 500, 500), ("gauss", 12, 500, 500), ("lobatto", 3, 500, 500),
             ("radau-left", 6, 500, 500), ("gauss", 50, 0, 1000), ("gauss", 60, 1000, 0),
             ("lobatto", 40, 0, 700), ("gauss", 100, 250, 3), ("gauss", 30, 300, 300),
             ("radau-right", 25, 2000, 5), ("gauss", 80, -0.9999, 500), ("gauss", 15, 600, 600),
             ("gauss", 5, 1e10, 0), ("gauss", 5, 0, 1e10), ("radau-right", 5, 0, 1e10),
             ("lobatto", 5, 0, 1e10), ("gauss", 10, 0, 1e6), ("gauss", 10, 1e6, 0)]
    res = pool.map(task_tiny, cases, chunksize=1)
    print("### Rules whose smallest weights are near the underflow threshold, and rules "
          "with huge exponents: relative error of every normal weight against the exact rule\n")
    print("| rule | smallest normal weight | smallest exact weight | worst, normal weights |"
          " normal weights lost | worst subnormal weight, in units of 2^-1074 |")
    print("|---|---|---|---|---|---|")
    for (kind, n, a, b), e, lost, smallest, least, sub in res:
        small = "-" if smallest is None else mp.nstr(smallest, 3)
        print(f"| {kind}, {n}, ({a:g}, {b:g}) | {small} | {mp.nstr(least, 3)} | "
              f"{fmt(e)} | {lost} | {'-' if sub is None else f'{sub:.2f}'} |")
        if e > BAD or lost:
            bad_list.append(("weights near underflow", e, f"velm.rule('{kind}', {n}, {a}, {b}).weights"))
    print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--jobs", type=int, default=multiprocessing.cpu_count())
    ap.add_argument("--quick", action="store_true", help="fewer n in the rules' sweep")
    ap.add_argument("--only", default="", help="comma list of sections: rules, interp, sets, "
                    "mesh_ops, mesh, integration, weights, symmetric, mass, tiny")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    mp.mp.dps = DPS
    bad = []
    print(f"velm {velm.__version__}, mpmath {mp.__version__} at {DPS}+ digits; errors in eps = 2^-52\n")
    with multiprocessing.Pool(args.jobs) as pool:
        for name, fn in [("rules", lambda: section_rules(pool, args.quick, bad)),
                         ("interp", lambda: section_interp(pool, bad)),
                         ("sets", lambda: section_sets(pool, bad)),
                         ("mesh_ops", lambda: section_mesh_ops(pool, bad)),
                         ("mesh", lambda: section_mesh(pool, bad)),
                         ("integration", lambda: section_integration(pool, bad)),
                         ("weights", lambda: section_weights(pool, bad)),
                         ("symmetric", lambda: section_symmetric(pool, bad)),
                         ("mass", lambda: section_mass(pool, bad)),
                         ("tiny", lambda: section_tiny(pool, bad))]:
            if not only or name in only:
                fn()
                sys.stdout.flush()
    print(f"### Cases worse than {BAD:g} eps\n")
    if not bad:
        print("None.")
    for what, e, repro in sorted(bad, key=lambda t: (t[0], -(t[1] if t[1] == t[1] else 1e300))):
        print(f"- {what}: {fmt(e)} eps: `{repro}`")
    return 0


if __name__ == "__main__":
    sys.exit(main())
