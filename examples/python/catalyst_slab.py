"""Catalyst slab with a first-order reaction, y'' = phi**2 y, y'(0) = 0,
y(1) = 1, with the slab operators of velm.symmetric, against the exact
effectiveness factor tanh(phi) / phi."""
import numpy as np

import velm


def effectiveness(n, phi):
    x, L, g, W = velm.symmetric(n, "slab")
    M = L[:n, :n] - phi**2 * np.eye(n)
    y = np.append(np.linalg.solve(M, -L[:n, n]), 1.0)
    return W @ y, g @ y / phi**2                  # volume average, surface flux


if __name__ == "__main__":
    print("Catalyst slab: error of the effectiveness factor against tanh(phi)/phi")
    print(f"{'n':>3} {'phi = 1':>10} {'phi = 5':>10} {'phi = 20':>10}")
    for n in (2, 4, 8, 12):
        errors = [max(abs(e - np.tanh(phi) / phi) for e in effectiveness(n, phi))
                  for phi in (1, 5, 20)]
        print(f"{n:>3} " + " ".join(f"{e:10.2e}" for e in errors))
        if n == 12:
            assert max(errors) < 1e-12
