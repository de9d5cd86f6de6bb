"""Speed of velm.node_set against scipy.special.roots_sh_jacobi for the same
Gauss rule, in one run: 10 nodes for the weight x (1 - x) on [0, 1]
(roots_sh_jacobi(n, p, q) has weight (1 - x)**(p - q) x**(q - 1)).

    .venv/bin/python bench/bench_python.py
"""
import timeit

import numpy as np
from scipy.special import roots_sh_jacobi

import velm


def best(call, number):
    """Best of 15 runs, in microseconds per call."""
    return min(timeit.repeat(call, number=number, repeat=15)) / number * 1e6


ours = velm.node_set(10, False, False, 1.0, 1.0).nodes
theirs = roots_sh_jacobi(10, 3, 2)[0]
print(f"same nodes to {np.max(np.abs(ours - theirs)):.1e}")
t_velm = best(lambda: velm.node_set(10, False, False, 1.0, 1.0), 20000)
t_scipy = best(lambda: roots_sh_jacobi(10, 3, 2), 2000)
print(f"velm.node_set(10, False, False, 1.0, 1.0)   {t_velm:8.2f} us")
print(f"scipy.special.roots_sh_jacobi(10, 3, 2)     {t_scipy:8.2f} us")
print(f"velm is {t_scipy / t_velm:.1f} times faster")
