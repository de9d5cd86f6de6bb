"""Fixed in 0.8.0: tol = 1e-10 converges on 1895 nodes, u' within 7.6e-11 away from the layers. Kept as a check; the history follows.

velm.solve_bvp's mesh adaptation spends its 60 meshes without reaching
tol 1e-10 on a two-layer reaction problem (status 5).

    eps u'' - u = -(eps pi^2 + 1) cos(pi x) on [-1, 1], u(+-1) = 0, eps = 1e-8,
    u = cos(pi x) + (e^((x-1)/w) + e^(-(x+1)/w)) / (1 + e^(-2/w)), w = 1e-4;
    the analytic fun_jac, 11 points, the guess 0, max_nodes = 1e5.

tol = 1e-8 and 1e-9 converge (1483 and 1645 nodes). At tol = 1e-10 the
solve stops with status 5 after 60 meshes on 1843 nodes, u' off by 4.7e-8
far from both layers (|x| < 0.9), i.e. 470 tol relative to 1 + |u'|. The
estimate is right (it matches the true error of u' to 2 digits): the mesh
adaptation, not the estimate, stalls. scipy at tol = 1e-8 gives
max |u' - u'_true| = 1.8e-11 on |x| < 0.9, on 13279 points. (Measured on
main 0c9e21b and ef91ba5; on ed4e30e tol = 1e-9 stopped the same way, the estimate
swinging between 2.67 and 22.7 tol.)

    build/default/tests/python/venv/bin/python bench/repro_bvp_mesh_cycle_reaction.py
"""
import math

import numpy as np
from scipy.integrate import solve_bvp as scipy_solve_bvp

import velm

w = 1e-4
eps = w * w
pi = math.pi
fun = lambda x, y: np.vstack([y[1], (y[0] - (eps * pi * pi + 1) * np.cos(pi * x)) / eps])


def jac(x, y):
    J = np.zeros((2, 2, x.size))
    J[0, 1] = 1.0
    J[1, 0] = 1.0 / eps
    return J


bc = lambda ya, yb: np.array([ya[0], yb[0]])
d = 1 + math.exp(-2 / w)


def exact(t):
    e1, e2 = np.exp((t - 1) / w), np.exp(-(t + 1) / w)
    return np.vstack([np.cos(pi * t) + (e1 + e2) / d, -pi * np.sin(pi * t) + (e1 - e2) / (w * d)])


t = np.unique(np.concatenate([np.linspace(-1, 1, 40001), -1 + np.geomspace(1e-8, 0.01, 3000),
                              1 - np.geomspace(1e-8, 0.01, 3000)]))
smooth = np.abs(t) < 0.9
x = np.linspace(-1, 1, 11)
y = np.zeros((2, x.size))
for tol in (1e-8, 1e-9, 1e-10):
    r = velm.solve_bvp(fun, bc, x, y, fun_jac=jac, tol=tol, max_nodes=100000,
                       verbose=2 if tol == 1e-10 else 0)
    e = np.abs(r.sol(t) - exact(t))
    print(f"velm  tol {tol:g}: status {r.status}, {len(r.x)} nodes, max |u' error| {e[1].max():.2g} "
          f"({e[1][smooth].max():.2g} on |x| < 0.9), estimate {r.error[1]:.2g}")
s = scipy_solve_bvp(fun, bc, x, y, fun_jac=jac, tol=1e-8, max_nodes=100000)
e = np.abs(s.sol(t) - exact(t))
print(f"scipy tol 1e-08: status {s.status}, {len(s.x)} points, max |u' error| {e[1].max():.2g} "
      f"({e[1][smooth].max():.2g} on |x| < 0.9)")
