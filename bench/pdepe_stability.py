"""The eigenvalues of semi-discrete u_t = u_xx (u = 0 at both ends) on
graded meshes of Lobatto elements: velm's weak form against two plain
collocation schemes on the same nodes.

  weak       velm's scheme: on each element of length h the Lobatto rule
             (nodes, weights w, derivative matrix D) gives the mass h w and
             the stiffness D^T diag(h w) D / h^2; summed at the breaks,
             M u_t = -K u. K is symmetric and M positive and diagonal, so
             M^-1 K is similar to M^-1/2 K M^-1/2: real eigenvalues, all
             negative for -M^-1 K.
  mean       collocation u_t = u_xx at each element's free nodes and, at a
             break, u_t = the mean of the two elements' u_xx there (the mean
             of their residual rows).
  flux       collocation at the free nodes and, at a break, the continuity
             of u_x (an algebraic row: the generalised problem A v = lam B v,
             B = 0 on those rows).

Meshes: E elements whose lengths grow geometrically from the first to the
last in the ratio 1:R. For each scheme: the largest real part of the
eigenvalues, the largest imaginary part over the spectral radius,
whether every eigenvalue is real to working precision (|Im| <= 1e-10 of
the spectral radius), the eigenvalues with a positive real part (above
1e-12 of the radius), and max |u(0.1)| from u(0) = sin(pi x) by the
matrix exponential (exactly e^(-pi^2 / 10) = 0.373; inf: overflow).
Then, where the C++ benchmark is built, the same matrix for velm is
checked against the solver itself: its propagator over
t = 1e-3 (velm_bench_pdepe --propagator, one solve per node from its unit
vector) against exp(1e-3 lam) of the weak operator built here.

    build/default/tests/python/venv/bin/python bench/pdepe_stability.py
    ... bench/pdepe_stability.py --ratio 1000 --elements 4 8 16 --degrees 2 3 4 5 6 7 8
    ... bench/pdepe_stability.py --no-solver        # the matrices alone
"""
import argparse
import math
import os
import subprocess
import sys

import numpy as np
import scipy.linalg as sl

try:
    import velm
except ImportError:
    sys.exit("velm is not importable: run with the build's venv python")

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(HERE, "..", "build", "default", "bench", "velm_bench_pdepe")


def breaks(E, R):
    q = R ** (1.0 / (E - 1)) if E > 1 else 1.0
    h = q ** np.arange(E)
    b = np.concatenate(([0.0], np.cumsum(h / h.sum())))
    b[-1] = 1.0
    return b


def elements(b, p):
    """Per element: its global node numbers, h, the unit rule's w, D1, D2."""
    r = velm.rule("lobatto", p - 1)
    out = []
    for e in range(len(b) - 1):
        out.append((np.arange(e * p, e * p + p + 1), b[e + 1] - b[e], r.weights, r.D1, r.D2))
    return out, len(b) - 1, r


def nodes_of(b, p):
    r = velm.rule("lobatto", p - 1)
    x = [b[0]]
    for e in range(len(b) - 1):
        x.extend(b[e] + (b[e + 1] - b[e]) * r.nodes[1:])
    x[-1] = b[-1]
    return np.array(x)


def weak(b, p):
    els, E, _ = elements(b, p)
    N = E * p + 1
    M = np.zeros(N)
    K = np.zeros((N, N))
    for idx, h, w, D1, _ in els:
        D = D1 / h
        M[idx] += h * w
        K[np.ix_(idx, idx)] += D.T @ np.diag(h * w) @ D
    i = slice(1, N - 1)
    return M[i], K[i, i]


def plain(b, p, kind):
    els, E, _ = elements(b, p)
    N = E * p + 1
    A = np.zeros((N, N))
    B = np.eye(N)
    for e, (idx, h, w, D1, D2) in enumerate(els):
        A[idx[1:-1]] = 0
        for k in range(1, p):
            A[idx[k], idx] = D2[k] / h ** 2
    for e in range(E - 1):
        idxL, hL, _, D1L, D2L = els[e]
        idxR, hR, _, D1R, D2R = els[e + 1]
        j = idxL[-1]
        A[j] = 0
        if kind == "mean":
            A[j, idxL] += 0.5 * D2L[-1] / hL ** 2
            A[j, idxR] += 0.5 * D2R[0] / hR ** 2
        else:
            A[j, idxL] += D1L[-1] / hL
            A[j, idxR] -= D1R[0] / hR
            B[j, j] = 0
    i = slice(1, N - 1)
    return A[i, i], B[i, i]


def growth(scheme, b, p, T=0.1):
    """max |u(T)| from u(0) = sin(pi x) at the nodes (exactly e^(-pi^2 T) =
    0.373 at T = 0.1), by the matrix exponential of the scheme."""
    x = nodes_of(b, p)[1:-1]
    u0 = np.sin(np.pi * x)
    if scheme == "weak":
        M, K = weak(b, p)
        A = -K / M[:, None]
    else:
        A, B = plain(b, p, scheme)
        if scheme == "flux":
            # the algebraic rows eliminated: u_alg = -A_aa^-1 A_ad u_diff
            d = np.diag(B) > 0
            a = ~d
            S = A[np.ix_(d, d)] - A[np.ix_(d, a)] @ np.linalg.solve(A[np.ix_(a, a)], A[np.ix_(a, d)])
            with np.errstate(all="ignore"):
                return float(np.max(np.abs(sl.expm(T * S) @ u0[d])))
    with np.errstate(all="ignore"):
        g = float(np.max(np.abs(sl.expm(T * A) @ u0)))
    return g if np.isfinite(g) else math.inf


def spectrum(scheme, b, p):
    if scheme == "weak":
        M, K = weak(b, p)
        lam = sl.eigvals(-K / M[:, None])       # the matrix as it is, unsymmetrised
        s = 1 / np.sqrt(M)
        sym = sl.eigvalsh(-(s[:, None] * K * s[None, :]))
        return lam, sym
    A, B = plain(b, p, scheme)
    if scheme == "mean":
        return sl.eigvals(A), None
    lam = sl.eigvals(A, B)
    return lam[np.isfinite(lam)], None


def table(args):
    print(f"u_t = u_xx, u = 0 at both ends, element lengths in the geometric ratio 1:{args.ratio:g}")
    head = (f"{'degree':>6s} {'elements':>8s} | {'scheme':>6s} {'max Re':>11s} {'min Re':>11s} "
            f"{'max|Im|/rho':>11s} {'real':>5s} {'Re>0':>5s} {'max|u(0.1)|':>11s}")
    print(head)
    print("-" * len(head))
    rows = []
    for E in args.elements:
        b = breaks(E, args.ratio)
        for p in args.degrees:
            for scheme in ("weak", "mean", "flux"):
                lam, sym = spectrum(scheme, b, p)
                rho = np.max(np.abs(lam))
                imag = np.max(np.abs(lam.imag)) / rho
                maxre = np.max(lam.real) if sym is None else np.max(sym)
                minre = np.min(lam.real) if sym is None else np.min(sym)
                pos = int(np.sum(lam.real > 1e-12 * rho))
                real = imag <= 1e-10
                g = growth(scheme, b, p)
                rows.append((p, E, scheme, maxre, minre, imag, real, pos, g))
                print(f"{p:6d} {E:8d} | {scheme:>6s} {maxre:11.3e} {minre:11.3e} {imag:11.1e} "
                      f"{'yes' if real else 'NO':>5s} {pos:5d} {g:11.3e}")
    return rows


def solver_check(args):
    if not os.path.exists(BIN):
        print(f"\n{BIN} not built: the solver's own propagator is not checked")
        return
    T = 1e-3
    print(f"\nThe solver's propagator over t = {T:g} (velm_bench_pdepe --propagator) against "
          f"exp(t lam) of the weak operator above; eigenvalues mu of the propagator:")
    head = (f"{'degree':>6s} {'elements':>8s} | {'max|mu|':>9s} {'max|Im mu|':>10s} "
            f"{'|P - expm(tA)|':>14s} {'nodes x':>8s}")
    print(head)
    print("-" * len(head))
    for E in args.solver_elements:
        b = breaks(E, args.ratio)
        for p in args.degrees:
            r = subprocess.run([BIN, "--propagator", str(p), str(E), repr(float(args.ratio))],
                               capture_output=True, text=True)
            if r.returncode != 0:
                print(f"{p:6d} {E:8d} | solver failed: {r.stderr.strip()}")
                continue
            xs, rows = [], []
            for line in r.stdout.splitlines():
                if line.startswith("#"):
                    continue
                if line.startswith("node "):
                    xs.append(float(line.split()[1]))
                else:
                    rows.append([float(v) for v in line.split()])
            P = np.array(rows)
            xs = np.array(xs)
            dx = np.max(np.abs(xs - nodes_of(b, p)))
            M, K = weak(b, p)
            s = 1 / np.sqrt(M)
            lam, V = sl.eigh(-(s[:, None] * K * s[None, :]))
            E_T = (V * np.exp(T * lam)) @ V.T          # expm(T M^-1/2 (-K) M^-1/2)
            expA = (E_T * s[:, None]) / s[None, :]     # expm(-T M^-1 K)
            mu = sl.eigvals(P)
            print(f"{p:6d} {E:8d} | {np.max(np.abs(mu)):9.6f} {np.max(np.abs(mu.imag)):10.1e} "
                  f"{np.max(np.abs(P - expA)):14.1e} {dx:8.1e}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ratio", type=float, default=1000.0)
    ap.add_argument("--elements", type=int, nargs="+", default=[4, 8, 16])
    ap.add_argument("--solver-elements", type=int, nargs="+", default=[4, 8])
    ap.add_argument("--degrees", type=int, nargs="+", default=[2, 3, 4, 5, 6, 7, 8])
    ap.add_argument("--no-solver", action="store_true")
    args = ap.parse_args()
    table(args)
    if not args.no_solver:
        solver_check(args)


if __name__ == "__main__":
    main()
