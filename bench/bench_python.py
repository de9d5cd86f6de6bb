"""Speed of velm's rules against scipy.special.roots_sh_jacobi for the same
Gauss rule, nodes and weights both, in one run: 10 to 10**4 nodes for the
weight x (1 - x) on [0, 1] (roots_sh_jacobi(n, p, q) has weight
(1 - x)**(p - q) x**(q - 1)), and velm.interp onto 1000 points; velm.mesh of
10**6 elements and velm.mesh_interp at 10**6 points, where the arrays handed
to scipy are most of the cost.

    build/default/tests/python/venv/bin/python bench/bench_python.py
"""
import timeit

import numpy as np
from scipy.special import roots_sh_jacobi

import velm


def best(call, number):
    """Best of 15 runs, in microseconds per call."""
    return min(timeit.repeat(call, number=number, repeat=15)) / number * 1e6


for n in (10, 100, 1000, 10000):
    ours = velm.rule_points("gauss", n, 1.0, 1.0)
    theirs = roots_sh_jacobi(n, 3, 2)
    # scipy's weights are for the same weight function, scaled to sum to
    # its integral; velm's integrate against it as well.
    print(f"n = {n}: same nodes to {np.max(np.abs(ours.x - theirs[0])):.1e}, "
          f"weights to {np.max(np.abs(ours.W / theirs[1] - 1)):.1e} relative")
    reps = max(2, 20000 // n)
    t_velm = best(lambda: velm.rule_points("gauss", n, 1.0, 1.0), reps)
    t_scipy = best(lambda: roots_sh_jacobi(n, 3, 2), max(1, reps // 10))
    print(f"  velm.rule_points('gauss', {n}, 1.0, 1.0)   {t_velm:10.2f} us")
    print(f"  scipy.special.roots_sh_jacobi({n}, 3, 2)   {t_scipy:10.2f} us")
    print(f"  velm is {t_scipy / t_velm:.1f} times faster")

x = velm.node_set(98, True, True, 1.0, 1.0).nodes
t = np.linspace(0, 1, 1000)
print(f"velm.interp, 100 nodes, 1000 points   {best(lambda: velm.interp(x, t), 200):8.1f} us")

breaks = np.linspace(0, 1, 10**6 + 1)
print(f"velm.mesh, 10**6 elements, 3 free nodes each   "
      f"{best(lambda: velm.mesh(breaks, 3, 'lobatto'), 1) / 1e3:8.1f} ms")
M = velm.mesh(np.linspace(0, 1, 1001), 3, "lobatto")
points = (np.arange(10**6) + 0.5) / 10**6
print(f"velm.mesh_interp, 10**6 points               "
      f"{best(lambda: velm.mesh_interp(M, points), 1) / 1e3:8.1f} ms")
