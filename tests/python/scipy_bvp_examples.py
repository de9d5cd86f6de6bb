"""The two examples of scipy.integrate.solve_bvp's documentation as a user
writes them, plotting aside: Bratu's problem from two guesses, and a
Sturm-Liouville problem with its eigenvalue as the unknown parameter. The
tests run this file as it is, and again with the import below replaced by
velm's."""
import numpy as np
from scipy.integrate import solve_bvp


def fun(x, y):
    return np.vstack((y[1], -np.exp(y[0])))


def bc(ya, yb):
    return np.array([ya[0], yb[0]])


x = np.linspace(0, 1, 5)
y_a = np.zeros((2, x.size))
y_b = np.zeros((2, x.size))
y_b[0] = 3
res_a = solve_bvp(fun, bc, x, y_a)
res_b = solve_bvp(fun, bc, x, y_b)
x_plot = np.linspace(0, 1, 100)
y_plot_a = res_a.sol(x_plot)[0]
y_plot_b = res_b.sol(x_plot)[0]


def fun(x, y, p):
    k = p[0]
    return np.vstack((y[1], -k**2 * y[0]))


def bc(ya, yb, p):
    k = p[0]
    return np.array([ya[0], yb[0], ya[1] - k])


x = np.linspace(0, 1, 5)
y = np.zeros((2, x.size))
y[0, 1] = 1
y[0, 3] = -1
sol = solve_bvp(fun, bc, x, y, p=[6])
y_plot = sol.sol(x_plot)[0]
