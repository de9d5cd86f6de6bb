from typing import NamedTuple

import numpy as np
import numpy.typing as npt

__version__: str

class InvalidArgument(ValueError):
    mnemonic: str

class NoConvergence(RuntimeError):
    mnemonic: str

class NodeSet(NamedTuple):
    nodes: npt.NDArray[np.float64]
    deriv1: npt.NDArray[np.float64]
    deriv2: npt.NDArray[np.float64]
    deriv3: npt.NDArray[np.float64]

class Matrices(NamedTuple):
    nodes: npt.NDArray[np.float64]
    A: npt.NDArray[np.float64]
    B: npt.NDArray[np.float64]
    w: npt.NDArray[np.float64]

def node_set(n_interior: int, with_zero: int, with_one: int, alpha: float,
             beta: float) -> NodeSet:
    """Collocation nodes and P', P'', P''' at them; see help(velm.node_set)."""

def matrices(n_interior: int, with_zero: int, with_one: int, alpha: float,
             beta: float) -> Matrices:
    """Nodes, derivative matrices A and B, quadrature weights w."""

def interp(nodes: npt.ArrayLike, points: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """The points.size x len(nodes) Lagrange interpolation matrix."""

def quadrature(nodes: npt.ArrayLike, alpha: float, beta: float) -> npt.NDArray[np.float64]:
    """Weights for the integral of f(x) x**beta (1 - x)**alpha over [0, 1]."""
