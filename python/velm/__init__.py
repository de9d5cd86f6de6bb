"""Orthogonal collocation on [0, 1].

Node sets from the polynomials orthogonal with weight x**beta * (1 - x)**alpha,
with the end nodes 0 and 1 on request, their derivative matrices, Lagrange
interpolation and quadrature weights, from the accurate engine that the
Octave functions velm_matrices, velm_interp and velm_quadrature use too:
the values are bit for bit theirs.

Bad values raise velm.InvalidArgument, a ValueError; bad types TypeError;
and a zero search that does not give a node set raises velm.NoConvergence,
a RuntimeError. Both carry .mnemonic, the name Octave's error identifier
ends with (such as "badNodes"), and count positions from 0.
"""
from collections import namedtuple

from . import _velm
from ._velm import InvalidArgument, NoConvergence

__version__ = _velm.__version__

__all__ = ["NodeSet", "Matrices", "InvalidArgument", "NoConvergence", "node_set", "matrices",
           "interp", "quadrature"]

NodeSet = namedtuple("NodeSet", ["nodes", "deriv1", "deriv2", "deriv3"])
NodeSet.__doc__ = """A node set: nodes and the first three derivatives of
P(x) = prod(x - x_j) at each node, all 1-D float64 arrays of n_total values."""

Matrices = namedtuple("Matrices", ["nodes", "A", "B", "w"])
Matrices.__doc__ = """nodes (n_total), the first- and second-derivative matrices
A and B (n_total x n_total, A @ f = f' at the nodes) and the quadrature
weights w (n_total)."""


def node_set(n_interior, with_zero, with_one, alpha, beta):
    """The collocation nodes and the derivatives of the node polynomial.

    n_interior -- number of interior nodes (int, 0 or more)
    with_zero  -- 1 (or True) to put the node 0 first, else 0
    with_one   -- 1 (or True) to put the node 1 last, else 0
    alpha      -- exponent of (1 - x) in the weight, finite and > -1
    beta       -- exponent of x in the weight, finite and > -1

    Returns NodeSet(nodes, deriv1, deriv2, deriv3): nodes holds 0 (if asked for), the
    n_interior zeros of the polynomial orthogonal on [0, 1] with weight
    x**beta * (1 - x)**alpha in ascending order, then 1 (if asked for); the
    others are P', P'' and P''' at the nodes. The nodes are those of
    velm_matrices in Octave (velm1's agree with them to rounding).
    """
    return NodeSet(*_velm.node_set(n_interior, with_zero, with_one, alpha, beta))


def matrices(n_interior, with_zero, with_one, alpha, beta):
    """Nodes, derivative matrices and quadrature weights of a node set.

    n_interior -- number of interior nodes (int, 0 or more)
    with_zero  -- 1 (or True) to put the node 0 first, else 0
    with_one   -- 1 (or True) to put the node 1 last, else 0
    alpha      -- exponent of (1 - x) in the weight, finite and > -1
    beta       -- exponent of x in the weight, finite and > -1

    With n_total = n_interior + with_zero + with_one, returns Matrices(nodes, A, B, w): nodes as for node_set; A @ f and
    B @ f are the first and second derivatives at the nodes of the
    polynomial through the values f, exactly for degree below n_total. w
    holds the Gauss weights of the interior nodes for the weight
    x**beta * (1 - x)**alpha, normalised to sum 1, with 0 at end nodes (for
    Radau or Lobatto weights use quadrature). Equals velm_matrices in Octave.
    """
    return Matrices(*_velm.matrices(n_interior, with_zero, with_one, alpha, beta))


def interp(nodes, points):
    """The Lagrange interpolation matrix from nodes to points.

    nodes  -- 1-D array of finite, distinct values
    points -- array of any shape (taken in C order), empty allowed

    Returns the points.size x len(nodes) float64 array L whose row k holds
    the Lagrange weights at points[k], so that L @ f interpolates the values
    f at the nodes. A NaN point gives a row of NaN. Equals velm_interp.
    """
    return _velm.interp(nodes, points)


def quadrature(nodes, alpha, beta):
    """Interpolatory quadrature weights on any node set.

    nodes       -- 1-D array of finite, distinct values; end nodes 0 and 1
                   are allowed
    alpha, beta -- the weight x**beta * (1 - x)**alpha, both finite and > -1

    Returns W with W @ f(nodes) = the integral over [0, 1] of p(x) times the
    weight, p the interpolant of f: exact for degree below len(nodes), and
    to degree 2 n + with_zero + with_one - 1 on the matching set
    node_set(n, with_zero, with_one, alpha + with_one, beta + with_zero).
    Not normalised: the weights sum to B(beta + 1, alpha + 1). Equals
    velm_quadrature in Octave.
    """
    return _velm.quadrature(nodes, alpha, beta)
