"""Catalyst slab with a first-order reaction, y'' = phi**2 y, y'(0) = 0,
y(1) = 1, by collocation in u = x**2 on the right Radau set of the weight
u**-0.5, against the exact effectiveness factor tanh(phi) / phi."""
import numpy as np

import velm


def effectiveness(n, phi):
    u, A, B, _ = velm.matrices(n, 0, 1, 1.0, -0.5)
    L = 4 * np.diag(u) @ B + 2 * A            # d2/dx2 for a slab, in u
    M = L[:n, :n] - phi**2 * np.eye(n)
    y = np.append(np.linalg.solve(M, -L[:n, n]), 1.0)
    W = velm.quadrature(u, 0.0, -0.5) / 2     # integral over x of f(x**2)
    return W @ y


if __name__ == "__main__":
    print("Catalyst slab: error of the effectiveness factor against tanh(phi)/phi")
    print(f"{'n':>3} {'phi = 1':>10} {'phi = 5':>10} {'phi = 20':>10}")
    for n in (2, 4, 8, 12):
        errors = [abs(effectiveness(n, phi) - np.tanh(phi) / phi) for phi in (1, 5, 20)]
        print(f"{n:>3} " + " ".join(f"{e:10.2e}" for e in errors))
        if n == 12:
            assert max(errors) < 1e-12
