from typing import Any, Callable, NamedTuple, Sequence

import numpy as np
import numpy.typing as npt

__version__: str

class Error(Exception):
    mnemonic: str

class InvalidArgument(ValueError, Error):
    mnemonic: str

class NoConvergence(RuntimeError, Error):
    mnemonic: str

_F64 = npt.NDArray[np.float64]

# Results of four float64 arrays, declared in the form the module builds them in.
NodeSet = NamedTuple("NodeSet",
                     [("nodes", _F64), ("deriv1", _F64), ("deriv2", _F64), ("deriv3", _F64)])
Matrices = NamedTuple("Matrices", [("nodes", _F64), ("A", _F64), ("B", _F64), ("w", _F64)])
Rule = NamedTuple("Rule", [("nodes", _F64), ("weights", _F64), ("D1", _F64), ("D2", _F64)])
RulePoints = NamedTuple("RulePoints", [("x", _F64), ("W", _F64)])
Symmetric = NamedTuple("Symmetric", [("nodes", _F64), ("L", _F64), ("g", _F64), ("W", _F64)])

Interval = tuple[float, float] | npt.ArrayLike

def rule(kind: str, n_interior: int, alpha: float = 0.0, beta: float = 0.0,
         interval: Interval = (0.0, 1.0)) -> Rule:
    """Gauss, Radau or Lobatto rule on [a, b]; see help(velm.rule)."""

def rule_points(kind: str, n_interior: int, alpha: float = 0.0, beta: float = 0.0,
                interval: Interval = (0.0, 1.0)) -> RulePoints:
    """The rule's nodes x and weights W alone; see help(velm.rule_points)."""

def symmetric(n_interior: int, geometry: str, alpha: float = 0.0) -> Symmetric:
    """Slab, cylinder or sphere: nodes, Laplacian L, surface row g, weights W."""

def integration(nodes: npt.ArrayLike, interval: Interval = (0.0, 1.0)) -> npt.NDArray[np.float64]:
    """The integration matrix from a to each node."""

def barycentric(nodes: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """Barycentric weights, the largest magnitude 1."""

class Mesh(NamedTuple):
    x: npt.NDArray[np.float64]
    element: npt.NDArray[np.int64]
    D1: Any
    D2: Any
    W: npt.NDArray[np.float64]
    J: Any
    breaks: npt.NDArray[np.float64]
    kind: str
    n_interior: npt.NDArray[np.int64]
    alpha: float
    beta: float
    geometry: str
    L: Any | None
    g: npt.NDArray[np.float64] | None

def mesh(breaks: npt.ArrayLike, n_interior: int | Sequence[int], kind: str,
         alpha: float = 0.0, beta: float = 0.0, geometry: str | None = None) -> Mesh:
    """Lobatto or Radau elements: nodes, sparse D1, D2, J (CSR) and weights W;
    with a geometry, a symmetric body on [0, R] with its Laplacian L and surface row g."""

def mesh_interp(M: Mesh, points: npt.ArrayLike, order: int = 0) -> Any:
    """The sparse (points.size, len(M.x)) interpolation or derivative matrix."""

def node_set(n_interior: int, with_zero: int, with_one: int, alpha: float,
             beta: float) -> NodeSet:
    """Collocation nodes and P', P'', P''' at them; see help(velm.node_set)."""

def matrices(n_interior: int, with_zero: int, with_one: int, alpha: float,
             beta: float, interval: Interval = (0.0, 1.0)) -> Matrices:
    """Nodes, derivative matrices A and B, quadrature weights w."""

def interp(nodes: npt.ArrayLike, points: npt.ArrayLike,
           order: int = 0) -> npt.NDArray[np.float64]:
    """The points.shape + (len(nodes),) interpolation (order 0) or derivative matrix."""

def quadrature(nodes: npt.ArrayLike, alpha: float, beta: float,
               interval: Interval = (0.0, 1.0)) -> npt.NDArray[np.float64]:
    """Weights for the integral of f(x) x**beta (1 - x)**alpha over [0, 1]."""

class BvpInterpolant:
    breaks: npt.NDArray[np.float64]
    degrees: npt.NDArray[np.int64]
    nodes: npt.NDArray[np.float64]
    values: npt.NDArray[np.float64] | npt.NDArray[np.complex128]
    regions: npt.NDArray[np.float64]  # a multipoint solution's only: the regions' ends
    def __call__(self, x: npt.ArrayLike, nu: int = 0,
                 extrapolate: bool | str | None = None
                 ) -> npt.NDArray[np.float64] | npt.NDArray[np.complex128]:
        """The nu-th derivative at x: shape (n,) + np.shape(x), as scipy's PPoly;
        complex for a complex problem's solution."""
    def derivative(self, nu: int = 1) -> "BvpInterpolant":
        """The nu-th derivative as a callable of its own."""

class _Result(dict[str, Any]):
    """A dict whose keys are also attributes."""
    status: int
    message: str
    success: bool
    def __getattr__(self, name: str) -> Any: ...

class BvpResult(_Result):
    sol: BvpInterpolant
    p: npt.NDArray[np.float64] | npt.NDArray[np.complex128] | None
    x: npt.NDArray[np.float64]
    y: npt.NDArray[np.float64] | npt.NDArray[np.complex128]
    yp: npt.NDArray[np.float64] | npt.NDArray[np.complex128]
    rms_residuals: npt.NDArray[np.float64]
    niter: int
    error: npt.NDArray[np.float64]
    element_error: npt.NDArray[np.float64]
    breaks: npt.NDArray[np.float64]
    degrees: npt.NDArray[np.int64]
    nodes: int
    regions: npt.NDArray[np.float64]  # with multipoint conditions only

def solve_bvp(fun: Callable[..., npt.ArrayLike], bc: Callable[..., npt.ArrayLike],
              x: npt.ArrayLike, y: npt.ArrayLike, p: npt.ArrayLike | None = None,
              S: npt.ArrayLike | None = None, fun_jac: Callable[..., Any] | None = None,
              bc_jac: Callable[..., Any] | None = None, tol: float = 1e-3,
              max_nodes: int = 1000, verbose: int = 0,
              bc_tol: float | None = None,
              atol: float | npt.ArrayLike | None = None, max_meshes: int = 60,
              residual_tol: float | None = None, homotopy: bool = True) -> BvpResult:
    """scipy.integrate.solve_bvp's call; the error itself within atol + tol * |y|
    (atol None: tol), and the relative residual within residual_tol (None: tol;
    0: not checked); complex y or p solve a complex problem. A point repeated in
    x: multipoint conditions, fun(x, y, region[, p]) and bc(ya, yb[, p]) with
    ya, yb of shape (n, R).
    See help(velm.solve_bvp)."""

class ContinuationResult(_Result):
    p: npt.NDArray[np.float64]
    lam: npt.NDArray[np.float64]
    measure: npt.NDArray[np.float64]
    sols: list[BvpInterpolant]
    points: list[BvpResult]
    error: npt.NDArray[np.float64]
    folds: npt.NDArray[np.float64]
    fold_sols: list[BvpInterpolant]
    fold_points: list[BvpResult]
    fold_after: npt.NDArray[np.int64]
    fold_located: npt.NDArray[np.bool_]

def continuation(fun: Callable[..., npt.ArrayLike], bc: Callable[..., npt.ArrayLike],
                 x: npt.ArrayLike, y: npt.ArrayLike, p: npt.ArrayLike, k: int = 0,
                 p_span: tuple[float, float] | npt.ArrayLike | None = None,
                 tol: float = 1e-3, max_points: int = 200, step: float | None = None,
                 measure: Callable[[BvpResult], float] | None = None, verbose: int = 0,
                 S: npt.ArrayLike | None = None, fun_jac: Callable[..., Any] | None = None,
                 bc_jac: Callable[..., Any] | None = None,
                 max_nodes: int = 1000, max_meshes: int = 60,
                 residual_tol: float = 0.0) -> ContinuationResult:
    """The branch of a solve_bvp problem in lam = p[k] over p_span, through its folds;
    bc returns n + m - 1 residuals. See help(velm.continuation)."""

class PdeMesh(NamedTuple):
    breaks: npt.NDArray[np.float64]
    degrees: npt.NDArray[np.int64]
    x: npt.NDArray[np.float64]

class PdeResult(_Result):
    sol: npt.NDArray[np.float64]
    t: npt.NDArray[np.float64]
    x: npt.NDArray[np.float64]
    nfev: int
    njev: int
    nsteps: int
    ida_flag: int
    max_error: float
    meshes: list[PdeMesh]
    mesh_of: npt.NDArray[np.int64]
    node_values: list[npt.NDArray[np.float64]]
    def eval(self, xout: npt.ArrayLike,
             i: int = -1) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
        """(u, dudx) at output time t[i], each of shape (n,) + np.shape(xout)."""
    def mesh(self, i: int = -1) -> PdeMesh:
        """The mesh of output time t[i]; node_values[i] holds its nodal values."""

def pdepe(m: int, pdefun: Callable[..., Any], icfun: Callable[..., npt.ArrayLike],
          bcfun: Callable[..., Any], xmesh: npt.ArrayLike, tspan: npt.ArrayLike, *,
          rtol: float = 1e-3, atol: float | npt.ArrayLike = 1e-6, degree: int = 4,
          vectorized: bool = False, first_step: float | None = None,
          max_step: float | None = None, max_order: int = 5, max_steps: int = 100000,
          adapt: bool = False, adapt_tol: float | None = None, max_nodes: int = 5000,
          verbose: int = 0, args: tuple[Any, ...] = ()) -> PdeResult:
    """c u_t = x**-m (x**m f)_x + s in one space dimension, with p + q f = 0 at each end:
    MATLAB's pdepe call, 0-based; sol of shape (len(t), len(xmesh), n).
    See help(velm.pdepe)."""

class EigResult(_Result):
    eigenvalues: npt.NDArray[np.complex128]
    sol: list[BvpInterpolant]
    x: npt.NDArray[np.float64]
    y: npt.NDArray[Any]
    error: npt.NDArray[np.float64]
    bound: npt.NDArray[np.float64]
    function_error: npt.NDArray[np.float64]
    nodes: int
    meshes: int
    breaks: npt.NDArray[np.float64]
    degrees: npt.NDArray[np.int64]

def eig_bvp(fun: Callable[..., npt.ArrayLike] | None, bc: Callable[..., npt.ArrayLike],
            x: npt.ArrayLike, k: int = 6, sigma: complex | str = 0, tol: float = 1e-8,
            max_nodes: int = 1000, A: npt.ArrayLike | Callable[..., npt.ArrayLike] | None = None,
            M: npt.ArrayLike | Callable[..., npt.ArrayLike] | None = None,
            S: npt.ArrayLike | None = None, n: int | None = None, degree: int = 4,
            max_degree: int = 16) -> EigResult:
    """The k eigenvalues nearest sigma (or 'LR': largest real part) of
    y' = (A(x) + lam M(x)) y + S y / (x - a), Ba(lam) y(a) + Bb(lam) y(b) = 0,
    each to tol relative, with its eigenfunction. See help(velm.eig_bvp)."""
