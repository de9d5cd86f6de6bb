"""Orthogonal collocation on any interval.

Named Gauss, Radau and Lobatto rules for any Jacobi weight (rule), with
their derivative matrices, or their nodes and weights alone (rule_points); operators of symmetric slabs, cylinders and
spheres (symmetric); interpolation and derivatives of any order at any
points (interp), integration matrices (integration) and barycentric weights
(barycentric) on any nodes; and the lower layer of node sets on [0, 1] with
the end nodes on request (node_set, matrices, quadrature). Every value is
bit for bit that of the Octave function of the same name (velm_rule,
velm_symmetric, ...), from the same accurate engine. solve_bvp solves
boundary-value problems with scipy.integrate.solve_bvp's call, on adaptive
meshes of elements of any degree, to a tolerance on the error itself;
continuation follows a branch of such solutions in one parameter, through
its folds; pdepe integrates parabolic and elliptic equations in one space
dimension with the arguments of MATLAB's pdepe, on Lobatto elements in
weak form, in time by SUNDIALS IDA.

Bad values raise velm.InvalidArgument, a ValueError; bad types TypeError;
and a zero search that does not give a node set raises velm.NoConvergence,
a RuntimeError. Both are a velm.Error and carry .mnemonic, the name
Octave's error identifier ends with (such as "badNodes"); messages count
positions from 0. Memory that cannot be had is a MemoryError (Octave's
outOfMemory).
"""
from collections import namedtuple

from . import _velm
from ._velm import Error, InvalidArgument, NoConvergence

__version__ = _velm.__version__

__all__ = ["NodeSet", "Matrices", "Rule", "RulePoints", "Symmetric", "Mesh", "Error",
           "InvalidArgument", "NoConvergence", "rule", "rule_points", "symmetric", "interp", "integration", "barycentric", "mesh",
           "mesh_interp", "node_set", "matrices", "quadrature", "solve_bvp", "BvpResult",
           "BvpInterpolant", "continuation", "ContinuationResult", "pdepe", "PdeResult",
           "PdeMesh"]

NodeSet = namedtuple("NodeSet", ["nodes", "deriv1", "deriv2", "deriv3"])
NodeSet.__doc__ = """A node set: nodes and the first three derivatives of
P(x) = prod(x - x_j) at each node, all 1-D float64 arrays of n_total values."""

Matrices = namedtuple("Matrices", ["nodes", "A", "B", "w"])
Matrices.__doc__ = """nodes (n_total), the first- and second-derivative matrices
A and B (n_total x n_total, A @ f = f' at the nodes) and the quadrature
weights w (n_total)."""

Rule = namedtuple("Rule", ["nodes", "weights", "D1", "D2"])
Rule.__doc__ = """A named rule: nodes and weights (n_total each) and the first- and
second-derivative matrices D1 and D2 on the nodes (n_total x n_total)."""

RulePoints = namedtuple("RulePoints", ["x", "W"])
RulePoints.__doc__ = """A named rule's nodes x and weights W (n_total each), without its
derivative matrices."""

Symmetric = namedtuple("Symmetric", ["nodes", "L", "g", "W"])
Symmetric.__doc__ = """Collocation on a symmetric body: radial nodes (interior, then the
surface 1), the Laplacian L, the surface-gradient row g and the weights W of
the volume average."""

Mesh = namedtuple("Mesh", ["x", "element", "D1", "D2", "W", "J", "breaks", "kind",
                           "n_interior", "alpha", "beta", "geometry", "L", "g"])
Mesh.__doc__ = """An element mesh: the global nodes x (each break once, but the centre
of a body), the element of each node (0-based; at a break the element on
its left), the sparse derivative matrices D1 and D2 and continuity rows J
(scipy.sparse CSR arrays), the weights W of the integral over the mesh (on
a body: of the volume average), the breaks, the kind ('lobatto' or
'radau'), the free nodes of each element, the exponents, the geometry
('none', 'slab', 'cylinder' or 'sphere'), and on a body its Laplacian L
(CSR) and the surface row g (None without a geometry)."""


def _csr(parts, shape):
    from scipy.sparse import csr_array
    return csr_array(parts, shape=shape)


def mesh(breaks, n_interior, kind, alpha=0.0, beta=0.0, geometry=None):
    """Collocation on finite elements: a mesh with sparse global operators.

    breaks     -- the element ends, finite and increasing, two or more, each
                  element long enough for its nodes to be distinct doubles
    n_interior -- free nodes per element: an int for all, or one int each
    kind       -- 'lobatto' (elements share their ends; boundary-value
                  problems) or 'radau' (right Radau points in each element
                  after its left end; initial-value problems in time)
    alpha, beta -- exponents of each element's rule,
                  ((b - x)/h)**alpha * ((x - a)/h)**beta: they place the
                  nodes; W integrates f dx whatever they are
    geometry   -- None, or 'slab', 'cylinder' or 'sphere': a symmetric body
                  on [0, R] (breaks from 0 to R, kind 'lobatto'), whose
                  first element is its centre on even polynomials in x (its
                  nodes those of symmetric(n, geometry, alpha) on [0, b1])

    Returns Mesh(x, element, D1, D2, W, J, breaks, kind, n_interior, alpha,
    beta, geometry, L, g). For 'lobatto' a row of D1 or D2 at a node inside
    an element or at either end of the mesh is that element's row, at an
    inner break the mean of its two elements' rows, and J (one row per inner
    break) the left element's first-derivative row minus the right one's
    there, so J @ y = 0 is C1 continuity. For 'radau' every node after the
    first has the row of the element it is a collocation point of, and J has
    no rows. With a geometry, L @ y = r holds at every node but the last
    (the surface R, where the user's condition goes, with g @ y the slope
    there): inside an element L is its Laplacian, at a break the balance of
    the flux across it; W gives the volume average. Equals velm_mesh in
    Octave (whose elements count from 1).
    """
    import numpy as np
    (x, element, d1, d2, W, j, rows, name, counts, body, lap,
     g) = _velm.mesh(breaks, n_interior, kind, alpha, beta, geometry)
    n = len(x)
    return Mesh(x, element, _csr(d1, (n, n)), _csr(d2, (n, n)), W, _csr(j, (rows, n)),
                np.array(breaks, dtype=np.float64).ravel(), name, counts, float(alpha),
                float(beta), body, None if lap is None else _csr(lap, (n, n)), g)


def mesh_interp(M, points, order=0):
    """Interpolation, or a derivative, on a mesh, as a sparse matrix.

    M      -- a Mesh from velm.mesh
    points -- array of any shape, inside [M.breaks[0], M.breaks[-1]], taken
              in C order
    order  -- the derivative (int, 0 or more)

    Returns the scipy.sparse CSR array L of shape (points.size, len(M.x))
    whose row k applied to values y at the nodes gives the order-th
    derivative at points[k] of the polynomial of the element holding it (at
    a break the element on the left). Equals velm_mesh_interp in Octave.
    """
    import numpy as np
    size = int(np.size(points))
    parts = _velm.mesh_interp(M.x, M.element, M.breaks, M.n_interior, M.kind, M.alpha, M.beta,
                              None if M.geometry == "none" else M.geometry, points, order)
    return _csr(parts, (size, len(M.x)))


def rule(kind, n_interior, alpha=0.0, beta=0.0, interval=(0.0, 1.0)):
    """A Gauss, Radau or Lobatto rule on [a, b] with its derivative matrices.

    kind       -- 'gauss' (no end node), 'radau-left' (a), 'radau-right' (b)
                  or 'lobatto' (a and b); any case
    n_interior -- number of free nodes (int, 0 or more)
    alpha      -- exponent of (b - x)/h in the weight, finite and > -1
    beta       -- exponent of (x - a)/h in the weight, finite and > -1
    interval   -- (a, b), finite with a < b and long enough for the nodes to
                  be distinct doubles; h = b - a

    Returns Rule(nodes, weights, D1, D2): weights @ f(nodes) integrates f
    against ((b - x)/h)**alpha * ((x - a)/h)**beta over [a, b], exactly to
    degree 2 * n_interior - 1 + (the number of end nodes); D1 @ f and D2 @ f
    are the first and second derivatives at the nodes of the polynomial
    through f. Equals velm_rule in Octave.
    """
    return Rule(*_velm.rule(kind, n_interior, alpha, beta, interval))


def rule_points(kind, n_interior, alpha=0.0, beta=0.0, interval=(0.0, 1.0)):
    """The nodes and weights of a Gauss, Radau or Lobatto rule on [a, b].

    Takes the arguments of rule and returns RulePoints(x, W), the same
    nodes and weights bit for bit, without forming D1 and D2: for quadrature
    alone, where the matrices (n_total**2 values each) would be most of the
    work and memory.

    kind       -- 'gauss', 'radau-left', 'radau-right' or 'lobatto'; any case
    n_interior -- number of free nodes (int, 0 or more)
    alpha      -- exponent of (b - x)/h in the weight, finite and > -1
    beta       -- exponent of (x - a)/h in the weight, finite and > -1
    interval   -- (a, b), finite with a < b and long enough for the nodes to
                  be distinct doubles; h = b - a

    W @ f(x) integrates f against ((b - x)/h)**alpha * ((x - a)/h)**beta over
    [a, b], exactly to degree 2 * n_interior - 1 + (the number of end nodes).
    Equals [x, W] = velm_rule(...) in Octave.
    """
    return RulePoints(*_velm.rule_points(kind, n_interior, alpha, beta, interval))


def symmetric(n_interior, geometry, alpha=0.0):
    """Collocation operators of a symmetric slab, cylinder or sphere.

    n_interior -- number of interior nodes (int, 0 or more)
    geometry   -- 'slab', 'cylinder' or 'sphere' (dimension a = 1, 2, 3)
    alpha      -- the interior nodes are the zeros, in u = x**2, of the
                  Jacobi polynomial for u**((a - 2)/2) * (1 - u)**alpha:
                  0 (the default) gives the surface flux to full accuracy,
                  1 the volume average slightly better but the flux worse

    Returns Symmetric(nodes, L, g, W) on the even polynomials in x in [0, 1]:
    nodes (interior, then the surface 1); L @ y the Laplacian
    x**(1 - a) d/dx (x**(a - 1) dy/dx) at the nodes; g @ y the slope at the
    surface; W @ f the volume average a * integral of f x**(a - 1) over
    [0, 1] (W sums to 1). Equals velm_symmetric in Octave.
    """
    return Symmetric(*_velm.symmetric(n_interior, geometry, alpha))


def integration(nodes, interval=(0.0, 1.0)):
    """The integration matrix of any nodes.

    nodes    -- 1-D array of finite, distinct values inside the interval
    interval -- (a, b), finite with a < b

    Returns Q, len(nodes) x len(nodes): (Q @ f)[i] is the integral from a
    to nodes[i] of the polynomial through the values f, exact for degree
    below len(nodes). Equals velm_integration in Octave.
    """
    return _velm.integration(nodes, interval)


def barycentric(nodes):
    """Barycentric weights of any nodes, scaled so that the largest is 1.

    nodes -- 1-D array of finite, distinct values

    Returns w with w[j] proportional to 1 / prod_{k != j}(nodes[j] - nodes[k]),
    computed without overflow at any node count or scale. Equals
    velm_barycentric in Octave.
    """
    return _velm.barycentric(nodes)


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


def matrices(n_interior, with_zero, with_one, alpha, beta, interval=(0.0, 1.0)):
    """Nodes, derivative matrices and quadrature weights of a node set.

    n_interior -- number of interior nodes (int, 0 or more)
    with_zero  -- 1 (or True) to put the node 0 first, else 0
    with_one   -- 1 (or True) to put the node 1 last, else 0
    alpha      -- exponent of (1 - x) in the weight, finite and > -1
    beta       -- exponent of x in the weight, finite and > -1
    interval   -- (a, b), long enough for the nodes to be distinct doubles:
                  the nodes a + h t of the set t on [0, 1], and A and B on
                  them (w does not change)

    With n_total = n_interior + with_zero + with_one, returns Matrices(nodes, A, B, w): nodes as for node_set; A @ f and
    B @ f are the first and second derivatives at the nodes of the
    polynomial through the values f, exactly for degree below n_total. w
    holds the Gauss weights of the interior nodes for the weight
    x**beta * (1 - x)**alpha, normalised to sum 1, with 0 at end nodes (for
    Radau or Lobatto weights use quadrature). Equals velm_matrices in Octave.
    """
    return Matrices(*_velm.matrices(n_interior, with_zero, with_one, alpha, beta, interval))


def interp(nodes, points, order=0):
    """The interpolation matrix, or a derivative of it, from nodes to points.

    nodes  -- 1-D array of finite, distinct values
    points -- array of any shape, empty allowed
    order  -- the derivative (int, 0 or more; 0 interpolates)

    Returns the array L of shape points.shape + (len(nodes),) with
    L[..., :] @ f the order-th derivative at each point of the polynomial
    through the values f at the nodes. With points = nodes and order >= 1
    it is the differentiation matrix of that order, each entry within a few
    units of rounding of its row's largest.
    A NaN point gives a row of NaN. Equals velm_interp in Octave, whose
    rows are the points in column order.
    """
    import numpy as np
    shape = np.shape(points)
    L = _velm.interp(nodes, points, order)
    return L.reshape(shape + (L.shape[1],))


def quadrature(nodes, alpha, beta, interval=(0.0, 1.0)):
    """Interpolatory quadrature weights on any node set.

    nodes       -- 1-D array of finite, distinct values; end nodes 0 and 1
                   are allowed
    alpha, beta -- the weight x**beta * (1 - x)**alpha, both finite and > -1
    interval    -- (a, b): the weight becomes ((b - x)/h)**alpha *
                   ((x - a)/h)**beta on [a, b], h = b - a; nodes must lie in it

    Returns W with W @ f(nodes) = the integral over [0, 1] of p(x) times the
    weight, p the interpolant of f: exact for degree below len(nodes), and
    to degree 2 n + with_zero + with_one - 1 on the matching set
    node_set(n, with_zero, with_one, alpha + with_one, beta + with_zero).
    Not normalised: the weights sum to B(beta + 1, alpha + 1). Equals
    velm_quadrature in Octave.
    """
    return _velm.quadrature(nodes, alpha, beta, interval)


class _Result(dict):
    """A dict whose keys are also attributes, as scipy's result objects are."""

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError as e:
            raise AttributeError(name) from e

    __setattr__ = dict.__setitem__
    __delattr__ = dict.__delitem__

    def __dir__(self):
        return list(self.keys())

    def __repr__(self):
        if not self:
            return self.__class__.__name__ + "()"
        width = max(map(len, self.keys())) + 1
        return "\n".join(k.rjust(width) + ": " + repr(v) for k, v in self.items())


class BvpResult(_Result):
    """The result of solve_bvp: a dict whose keys are also attributes, as
    scipy's result objects are. See solve_bvp for the fields."""


class BvpInterpolant:
    """A solution of solve_bvp between its mesh's breaks: on each element a
    polynomial of that element's degree through the values at its nodes.

    Called as scipy's PPoly is: sol(x, nu=0, extrapolate=None) gives the
    nu-th derivative at x, of shape (n,) + np.shape(x): (n,) at a scalar,
    (n, len(x)) at a 1-D array. At a break the element on its left counts.
    Outside [breaks[0], breaks[-1]] the end elements' polynomials are
    continued (extrapolate True or None), or NaN comes (False), or x is
    taken modulo the interval ('periodic'); a NaN point gives NaN.

    Attributes: breaks, degrees (per element), nodes (x of the result) and
    values (its y), so that the solution can be rebuilt or saved.

    A multipoint solution has regions too, the regions' ends: its breaks
    and degrees are then of one mesh of [0, 1] that each region maps onto,
    nodes and values hold each region's nodes in turn, and at an interface
    between two regions the mean of their two limits counts.
    """

    def __init__(self, breaks, degrees, nodes, values, nu=0, regions=None):
        self.breaks = breaks
        self.degrees = degrees
        self.nodes = nodes
        self.values = values
        self._nu = nu
        if regions is not None:
            self.regions = regions

    def _eval(self, points, order):
        return _velm._bvp_eval(self.breaks, self.degrees, self.values, points, order,
                               getattr(self, "regions", None))

    def __call__(self, x, nu=0, extrapolate=None):
        import numpy as np
        if np.iscomplexobj(self.values):
            # A complex solution: its real and imaginary parts, each a real one.
            n = self.values.shape[0]
            both = BvpInterpolant(self.breaks, self.degrees, self.nodes,
                                  np.vstack((self.values.real, self.values.imag)), self._nu)
            out = both(x, nu, extrapolate)
            return out[:n] + 1j * out[n:]
        order = self._nu + _order(nu)
        t = np.asarray(x, dtype=np.float64)
        flat = t.ravel()
        if len(self.breaks) < 2:  # no mesh to read an interval from: the core's refusal
            self._eval(flat, order)
        ends = getattr(self, "regions", self.breaks)
        a, b = ends[0], ends[-1]
        if isinstance(extrapolate, str):
            if extrapolate != "periodic":
                raise ValueError("extrapolate must be True, False, None or 'periodic', got "
                                 + repr(extrapolate))
            flat = np.where((flat >= a) & (flat <= b), flat, a + np.mod(flat - a, b - a))
        n = self.values.shape[0]
        out = np.full((n, flat.size), np.nan)
        inside = (flat >= a) & (flat <= b)
        if inside.all():
            out = self._eval(flat, order)
        elif inside.any():
            out[:, inside] = self._eval(flat[inside], order)
        if extrapolate is None or extrapolate:
            # The end elements' polynomials, through their nodes.
            for side, end in ((flat < a, slice(0, int(self.degrees[0]) + 1)),
                              (flat > b, slice(len(self.nodes) - int(self.degrees[-1]) - 1,
                                               len(self.nodes)))):
                if side.any():
                    L = interp(self.nodes[end], flat[side], order)
                    out[:, side] = self.values[:, end] @ L.T
        return out.reshape((n,) + t.shape)

    def derivative(self, nu=1):
        """The nu-th derivative as a solution of its own, as PPoly.derivative."""
        return BvpInterpolant(self.breaks, self.degrees, self.nodes, self.values,
                              self._nu + _order(nu), getattr(self, "regions", None))

    def __repr__(self):
        ends = getattr(self, "regions", self.breaks)
        where = (f" in each of {len(ends) - 1} regions" if hasattr(self, "regions") else "")
        return (f"BvpInterpolant({len(self.degrees)} elements{where} on [{ends[0]:g}, "
                f"{ends[-1]:g}], {self.values.shape[0]} components)")


def _order(nu):
    import operator
    try:
        return operator.index(nu)
    except TypeError:
        raise TypeError("nu must be an integer, got " + type(nu).__name__) from None


# The solvers' defaults come from the core's option structs, through the
# compiled module.
_bvp_defaults = _velm.defaults["solve_bvp"]
_branch_defaults = _velm.defaults["continuation"]
_pde_defaults = _velm.defaults["pdepe"]


def solve_bvp(fun, bc, x, y, p=None, S=None, fun_jac=None, bc_jac=None,
              tol=_bvp_defaults["tol"], max_nodes=_bvp_defaults["max_nodes"],
              verbose=_bvp_defaults["verbose"], bc_tol=None, atol=_bvp_defaults["atol"],
              max_meshes=_bvp_defaults["max_meshes"], residual_tol=None,
              homotopy=_bvp_defaults["homotopy"]):
    """Solve a boundary-value problem for a first-order system of ODEs.

    Finds y(x) on [a, b] (and the unknown parameters p) with::

        dy / dx = f(x, y, p) + S y / (x - a),   a <= x <= b
        bc(y(a), y(b), p) = 0

    The call is that of scipy.integrate.solve_bvp, so a script written for
    scipy runs with ``from velm import solve_bvp`` in place of its import.
    The solution is piecewise polynomial of adaptive degree (hp-refinement),
    collocated at Gauss points on a mesh of elements, and its error is
    estimated against the solution two degrees higher.

    Parameters
    ----------
    fun : callable
        ``fun(x, y)``, or ``fun(x, y, p)`` with parameters: x of shape (N,),
        y of shape (n, N), p of shape (k,); returns f of shape (n, N).
        With multipoint conditions ``fun(x, y, region)`` or ``fun(x, y,
        region, p)``: the points x of one region, numbered from 0.
    bc : callable
        ``bc(ya, yb)``, or ``bc(ya, yb, p)``: ya and yb of shape (n,);
        returns the n + k residuals, shape (n + k,). With multipoint
        conditions ya and yb are of shape (n, R), column r the values at the
        left and right ends of region r, and bc returns n R + k residuals,
        the interface conditions (continuity, say) among them.
    x : array_like, shape (N,)
        The first mesh: strictly increasing, x[0] = a and x[-1] = b, at
        least two points. Multipoint conditions, as bvp4c takes them: a
        point given twice (``[0, 0.2, 0.5, 0.5, 1]``) splits [a, b] into
        regions there, y having a column for each copy. A point may be
        repeated once, and not x[0] or x[-1] (badNodes, badInterval);
        bc_jac is not taken then (badOption), and S acts in the first
        region.
        The nodes of a solution (res.x, with res.y as
        y) give back its own mesh, its breaks and degrees, rather than
        every point a break.
    y : array_like, shape (n, N)
        The guess at x, column j at x[j]. When y or p is complex, so is the
        problem: fun and bc (and fun_jac, bc_jac) see complex y and p and
        may return complex values; it is solved as the real problem of the
        2n real and imaginary parts (and 2k parameters), its Jacobians
        taken as those of functions analytic in y and p, and y, yp, p and
        sol come back complex (error: the larger of each component's two
        parts). A message's component n + c is then the imaginary part of
        component c, and shapes in an error count both parts.
    p : array_like, shape (k,), or None
        The parameters' guess; None (the default) for no parameters.
    S : array_like, shape (n, n), or None
        The singular term; the solution then satisfies S y(a) = 0.
    fun_jac : callable or None
        ``fun_jac(x, y)`` returns df_dy, shape (n, n, N), with [i, j, q] =
        d f_i / d y_j at x[q]; with parameters ``fun_jac(x, y, p)`` returns
        (df_dy, df_dp), df_dp of shape (n, k, N). None: differences.
    bc_jac : callable or None
        ``bc_jac(ya, yb)`` returns (dbc_dya, dbc_dyb), each (n + k, n); with
        parameters ``bc_jac(ya, yb, p)`` also dbc_dp, (n + k, k). None:
        differences.
    tol : float
        The tolerance, > 0. velm's meaning differs from scipy's: here the
        estimated error of the solution itself satisfies, at every node and
        for every component c, ``|err_c(x)| <= tol * (1 + |y_c(x)|)``
        (relative and absolute tolerance both tol). scipy's tol bounds the
        relative collocation residual ``rms((y' - f) / (1 + |f|))`` on each
        interval instead, which bounds the error only through the
        problem's conditioning; rms_residuals reports that measure here too.
        Below 100 eps (2.2e-14) the relative part is taken as 100 eps, the
        level of the solution's own rounding. With residual_tol (on by
        default here, at tol), the residual is bounded as well.
    max_nodes : int
        The most nodes a mesh may have. velm refuses a value below len(x),
        where scipy returns status 1 at once.
    verbose : {0, 1, 2}
        0 silent, 1 a summary line, 2 a line per mesh, written to sys.stdout.
    bc_tol : float or None
        The largest boundary residual allowed, ``|bc| <= bc_tol``; None
        (the default) for tol.
    atol : float, array_like of shape (n,), or None
        velm's: the absolute tolerance, one value or one per component
        (each > 0), in place of tol in ``|err_c(x)| <= atol_c + tol *
        |y_c(x)|``; None (the default) for tol. A small quantity (a slope
        of 1e-8, say) is resolved to a relative tol only with an atol well
        below it.
    max_meshes : int
        The most meshes tried, 1 to 100000 (velm's; scipy has none). A solve
        that needs more ends with status 5, or 4 when Newton's method was
        still failing.
    residual_tol : float or None
        The largest relative residual allowed between the nodes: at the
        k + 1 Gauss points of each element of degree k (other than the k
        the solution is collocated at), the 2-norm over the components of
        ``(y' - f) / (1 + |f|)``; elements above it are refined as those
        above the error's tolerance are. None (the default) takes tol, so
        that tol bounds the residual as scipy's does (as well as velm's
        error estimate); 0 checks no residual, as velm's other hosts and
        C++ do by default (velm_bvpset's ResidualTol, BvpOptions'
        residual_tol). The check costs nodes, and in a thin layer, where
        the residual is the error of y' over the layer's width squared,
        it may not be met where the error is (the solve stops short, as
        scipy's does): residual_tol=0 then.
    homotopy : bool
        velm's: when Newton's method fails from the guess (after its own
        retries on finer meshes), follow a homotopy from the guess to
        the problem before giving up (True, the default); False
        ends with the failure (status 4) at once. Problems with S skip it.
        The meshes it solves count against max_meshes.

    Returns
    -------
    BvpResult
        A dict whose keys are also attributes:

        sol : BvpInterpolant
            The solution: ``sol(x, nu=0)`` the nu-th derivative, shape (n,)
            at a scalar x and (n, len(x)) at a 1-D array, as scipy's PPoly.
        p : ndarray, shape (k,), or None
            The parameters found; None without parameters.
        x : ndarray, shape (N,)
            The nodes of the last mesh.
        y, yp : ndarray, shape (n, N)
            The solution and its derivative there: yp is sol(x, 1), the
            derivative of the polynomial of the element on the node's left
            at a break (equal to f(x, y, p) + S y / (x - a) only within the
            residual, as the solution satisfies the equations at the Gauss
            points).
        rms_residuals : ndarray
            Per element, the rms of (y' - f) / (1 + |f|) (scipy: per interval).
        niter : int
            Newton iterations over all meshes.
        status : int
            0 the tolerance is met; 1 the mesh would need more than
            max_nodes nodes; 2 a singular Jacobian, or equations singular to
            working precision (their condition relative to the solution's
            own scale); 3 the boundary residuals are above bc_tol; and velm's own: 4 Newton's method did not
            converge; 5 the estimate stayed above the tolerance (the mesh's
            degree and mesh count limits reached, or refinement stopped
            lowering it at the rounding level, as the message says); 6 a
            function returned
            values that are not finite during the iterations.
        message : str
            The outcome in words, with where it arose (components from 0).
        success : bool
            status == 0.
        error : ndarray, shape (n,)
            velm's: the largest estimated error of each component.
        element_error : ndarray
            Per element, its estimate over the tolerance (<= 1 when met);
            with residual_tol, its residual over that when larger.
        breaks, degrees : ndarray
            The last mesh: its element ends and each element's degree.
        nodes : int
            The nodes of the last mesh, len(x).
        regions : ndarray, shape (R + 1,)
            Only with multipoint conditions: the regions' ends. x, y and yp
            then hold each region's nodes in turn (the interface points
            twice, as bvp4c's sol.x does), breaks and degrees are of the
            one mesh of [0, 1] mapped into each region, and nodes counts
            that mesh's nodes. sol gives at an interface the mean of the
            two regions' limits.

    Raises
    ------
    velm.InvalidArgument
        A ValueError with .mnemonic: a bad x, y, p or S (an x spanning less
        than 1e-150: badInterval), a tolerance (badTolerance) or max_nodes
        or verbose (badOption) out of range, a function's result of the
        wrong shape (badShape), or one with no finite values at the first guess
        (badFunction, naming the component and x).
    TypeError
        A function that is not callable, or that returns no real numbers
        in a real problem (or no numbers in a complex one).
    Exception
        Whatever fun, bc, fun_jac or bc_jac raised, KeyboardInterrupt too:
        the solve stops at once and the same exception propagates.

    Notes
    -----
    The interpreter lock is released while the solve runs and taken only
    while a Python function runs, so other threads proceed in between.
    The same problem gives the same bits every time.
    """
    if residual_tol is None:
        residual_tol = tol
    complex_problem = _is_complex(y) or (p is not None and _is_complex(p))
    if complex_problem:
        fun, bc, y, p, S, fun_jac, bc_jac, atol, n = _real_problem(fun, bc, y, p, S, fun_jac,
                                                                  bc_jac, atol)
    r = _velm._solve_bvp(fun, bc, x, y, p, S, fun_jac, bc_jac, tol, atol, bc_tol, max_nodes,
                         verbose, one_tol=True, max_meshes=max_meshes,
                         residual_tol=residual_tol,
                         homotopy=bool(homotopy))
    if complex_problem:
        r = _complex_result(r, n)
    return _bvp_result(r)


def _is_complex(v):
    """Whether v holds complex numbers; what is no array at all the core refuses."""
    import numpy as np
    try:
        return np.iscomplexobj(v)
    except (TypeError, ValueError):
        return False


def _real_problem(fun, bc, y, p, S, fun_jac, bc_jac, atol):
    """A complex problem of n components and k parameters as the real one
    of their 2n real and imaginary parts, then 2k: f and the boundary
    residuals split the same way, and a Jacobian J (complex, of functions
    analytic in y and p) as [[Re J, -Im J], [Im J, Re J]]."""
    import numpy as np
    y = np.asarray(y, dtype=complex)
    n = y.shape[0] if y.ndim == 2 else 0

    def whole(v):
        v = np.asarray(v)
        return v[:len(v) // 2] + 1j * v[len(v) // 2:]

    def split(v):
        # What has no rows is handed on whole, for the core to refuse.
        v = np.asarray(v)
        return np.concatenate((v.real, v.imag), axis=0) if v.ndim and v.dtype != object else v

    def blocks(J):
        J = np.asarray(J)
        return np.concatenate((np.concatenate((J.real, -J.imag), axis=1),
                               np.concatenate((J.imag, J.real), axis=1)), axis=0)

    def real_fun(x, Y, *P):
        return split(fun(x, whole(Y), *map(whole, P)))

    def real_bc(ya, yb, *P):
        return split(bc(whole(ya), whole(yb), *map(whole, P)))

    def real_fun_jac(x, Y, *P):
        J = fun_jac(x, whole(Y), *map(whole, P))
        return tuple(map(blocks, J)) if P else blocks(J)

    def real_bc_jac(ya, yb, *P):
        # The residuals' rows split as the residuals are.
        return tuple(blocks(J) for J in bc_jac(whole(ya), whole(yb), *map(whole, P)))

    atol = atol if atol is None or np.ndim(atol) == 0 else np.concatenate((atol, atol))
    return (real_fun, real_bc, split(y), None if p is None else split(np.ravel(p)),
            None if S is None else blocks(S), None if fun_jac is None else real_fun_jac,
            None if bc_jac is None else real_bc_jac, atol, n)


def _complex_result(r, n):
    """The real problem's result as the complex one's: its parts joined."""
    import numpy as np
    r = dict(r)
    for key in ("y", "yp"):
        r[key] = r[key][:n] + 1j * r[key][n:]
    k = r["p"].size // 2
    r["p"] = r["p"][:k] + 1j * r["p"][k:]
    r["error"] = np.maximum(r["error"][:n], r["error"][n:])
    return r


def _bvp_result(r):
    """A solve's result from the module's dict: solve_bvp's, and each point
    of a branch."""
    # The callable keeps its own copies: changing the result's arrays leaves it be.
    regions = r.get("regions")
    sol = BvpInterpolant(r["breaks"].copy(), r["degrees"].copy(), r["x"].copy(), r["y"].copy(),
                         regions=None if regions is None else regions.copy())
    result = BvpResult(
        sol=sol, p=r["p"] if r["p"].size > 0 else None, x=r["x"], y=r["y"], yp=r["yp"],
        rms_residuals=r["rms_residuals"], niter=r["niter"], status=r["status"],
        message=r["message"], success=r["success"], error=r["error"],
        element_error=r["element_error"], breaks=r["breaks"], degrees=r["degrees"],
        nodes=r["nodes"])
    if regions is not None:
        result["regions"] = regions
    return result


class ContinuationResult(BvpResult):
    """The branch of continuation: a dict whose keys are also attributes.
    See continuation for the fields."""


def _first_at_a(point):
    return point.y[0, 0]


def continuation(fun, bc, x, y, p, k=_branch_defaults["k"], p_span=None,
                 tol=_branch_defaults["tol"], max_points=_branch_defaults["max_points"],
                 step=None, measure=None, verbose=_branch_defaults["verbose"], S=None,
                 fun_jac=None, bc_jac=None, max_nodes=_branch_defaults["max_nodes"],
                 max_meshes=_branch_defaults["max_meshes"],
                 residual_tol=_branch_defaults["residual_tol"]):
    """Follow a branch of solutions of a boundary-value problem in one parameter.

    The problem is solve_bvp's, ``dy/dx = f(x, y, p) + S y / (x - a)``,
    but its conditions leave the parameter lam = p[k] free: bc returns one
    residual fewer. From the guess, which must solve the problem near
    lam = p[k], the branch is followed by pseudo-arclength steps, so that it
    passes folds, where lam turns back; each fold is located on its own.
    Every point is a solve of its own adaptive mesh, to the tolerance.

    Parameters
    ----------
    fun : callable
        ``fun(x, y, p)`` as for solve_bvp: x (N,), y (n, N), p (m,);
        returns (n, N).
    bc : callable
        ``bc(ya, yb, p)``: returns the n + m - 1 residuals, shape
        (n + m - 1,).
    x : array_like, shape (N,)
        The first mesh, as for solve_bvp.
    y : array_like, shape (n, N)
        The guess at x, near the solution at lam = p[k].
    p : array_like, shape (m,)
        The parameters, m >= 1; p[k] is where the branch starts.
    k : int
        The parameter followed, 0 <= k < m.
    p_span : (float, float)
        (lo, hi) with lo <= p[k] <= hi: the branch ends where lam leaves it.
    tol : float
        The tolerance of every point, > 0, as solve_bvp's: each point's
        estimated error is within ``tol * (1 + |y|)``; folds are located to
        it as well.
    max_points : int
        The most points of the branch.
    step : float or None
        The first arclength step; None for (hi - lo) / 50.
    measure : callable or None
        ``measure(point)`` of each point (a solve_bvp result) gives a number
        to plot the branch by; None for the first component at a,
        ``point.y[0, 0]``.
    verbose : {0, 1, 2}
        0 silent, 1 a summary, 2 a line per point, written to sys.stdout.
    S, fun_jac, bc_jac, max_nodes, max_meshes
        As for solve_bvp, for each point's solve; bc_jac's arrays have n + m - 1 rows.
        fun_jac and bc_jac also give the linearisation that locates the folds
        (without them: extrapolated differences, to about 3e-13 relative).
    residual_tol : float
        As for solve_bvp, but 0 (no residual checked) by default, as in
        velm_continuation: tol bounds each point's error.

    Returns
    -------
    ContinuationResult
        A dict whose keys are also attributes:

        p : ndarray, shape (points, m)
            The parameters of each point, p[:, k] the branch's lam.
        lam : ndarray, shape (points,)
            p[k] at each point.
        measure : ndarray, shape (points,)
            measure(point) of each point.
        sols : list of BvpInterpolant
            Each point's solution as a callable, as solve_bvp's sol.
        points : list of BvpResult
            Each point's whole result, as solve_bvp returns it.
        error : ndarray, shape (points,)
            Each point's largest error estimate over the tolerance (<= 1
            when met).
        folds : ndarray
            lam at each fold found.
        fold_sols : list of BvpInterpolant
            The solutions at the folds; fold_points their whole results.
        fold_after : ndarray of int
            The point each fold follows.
        fold_located : ndarray of bool
            Whether each fold was located (by the extended system); where
            not, the fold is the nearest point and success is False.
        status : int
            0 the branch reached an end of p_span; otherwise solve_bvp's
            code of what stopped it: 1 max_points points reached, 4 the
            step fell below its minimum (Newton's method failed at every
            step tried), 5 a fold that could not be located (the rest
            of the branch is there), 6 a function returned values that
            are not finite. A first point that fails gives its solve's code, and
            no points.
        message : str
            Why the branch ended, in words.
        success : bool
            status == 0.

    Raises
    ------
    velm.InvalidArgument
        A ValueError with .mnemonic: what solve_bvp refuses, and k out of
        range, a p_span not holding p[k], a bad step or max_points.
    TypeError
        A function that is not callable, or returns no real numbers.
    Exception
        Whatever fun, bc, fun_jac, bc_jac or measure raised propagates.

    Notes
    -----
    The same problem gives the same bits every time; the interpreter lock
    is taken only while a Python function runs.
    """
    import numpy as np
    if p_span is None:
        raise TypeError("continuation needs p_span=(lo, hi), the range of p[k]")
    if measure is not None and not callable(measure):
        raise TypeError("measure must be callable or None, got " + type(measure).__name__)
    span = np.asarray(p_span, dtype=np.float64)
    if span.shape != (2,):
        error = InvalidArgument("p_span must be two values (lo, hi), got shape "
                                + str(span.shape))
        error.mnemonic = "badShape"
        raise error
    r = _velm._continuation(fun, bc, x, y, p, k, span[0], span[1], S, fun_jac, bc_jac, tol,
                            max_points, step, max_nodes, verbose, max_meshes, residual_tol)
    points = [_bvp_result(d) for d in r["points"]]
    folds = [_bvp_result(d) for d in r["folds"]]
    m = np.size(p)
    rows = [q.p for q in points]
    measure = _first_at_a if measure is None else measure
    return ContinuationResult(
        p=np.array(rows, dtype=np.float64).reshape(len(points), m), lam=r["lam"],
        measure=np.array([float(measure(q)) for q in points], dtype=np.float64),
        sols=[q.sol for q in points], points=points, error=r["error"], folds=r["fold_lam"],
        fold_sols=[q.sol for q in folds], fold_points=folds, fold_after=r["fold_after"],
        fold_located=r["fold_located"], status=r["status"], message=r["message"], success=r["success"])


PdeMesh = namedtuple("PdeMesh", ["breaks", "degrees", "x"])
PdeMesh.__doc__ = """A mesh of pdepe's solution: the element ends (the user's xmesh
among them), each element's degree in x (a body's centre element holds even
polynomials: its degree is even), and the global nodes x (each break once)."""


class PdeResult(_Result):
    """The result of pdepe: a dict whose keys are also attributes, with
    eval (the solution and its slope anywhere) and mesh (the mesh of an
    output time). See pdepe for the fields. It pickles, eval included, so
    that results cross process pools."""

    def eval(self, xout, i=-1):
        """The solution and its slope in x at output time t[i].

        xout -- points in [x[0], x[-1]], an array of any shape
        i    -- the output time, counted from 0; negative from the end

        Returns (u, dudx), each of shape (n,) + np.shape(xout): component k
        at xout[...] is u[k, ...]. The values are those of the polynomials
        the solver integrated (degree on each element), not an
        interpolation of sol; at a break the element on its left counts.
        """
        import numpy as np
        t = np.asarray(xout, dtype=np.float64)
        u, dudx = self._solution.eval(i, t.ravel())
        shape = (u.shape[0],) + t.shape
        return u.reshape(shape), dudx.reshape(shape)

    def mesh(self, i=-1):
        """The PdeMesh of output time t[i] (negative i from the end); its
        nodal values are node_values[i], of shape (n, len(mesh.x))."""
        import operator
        return self.meshes[self.mesh_of[operator.index(i)]]

    def __dir__(self):
        return list(self.keys()) + ["eval", "mesh"]


def _with_args(f, args):
    """f with args after its own arguments; what is not callable stays, to be refused."""
    if not callable(f):
        return f
    return lambda *own: f(*own, *args)


def pdepe(m, pdefun, icfun, bcfun, xmesh, tspan, *, rtol=_pde_defaults["rtol"],
          atol=_pde_defaults["atol"], degree=_pde_defaults["degree"], vectorized=False,
          first_step=None, max_step=None, max_order=_pde_defaults["max_order"],
          max_steps=_pde_defaults["max_steps"], adapt=_pde_defaults["adapt"], adapt_tol=None,
          max_nodes=_pde_defaults["max_nodes"], verbose=_pde_defaults["verbose"], args=()):
    """Solve parabolic and elliptic equations in one space dimension.

    Integrates n equations in u(x, t) for a <= x <= b and t0 <= t <= tf::

        c(x, t, u, u_x) * u_t = x**-m * (x**m * f(x, t, u, u_x))_x + s(x, t, u, u_x)
        p(x, t, u) + q(x, t) * f(x, t, u, u_x) = 0   at x = a and at x = b
        u(x, t0) = u0(x)

    with m = 0 (slab), 1 (cylinder) or 2 (sphere). The first six arguments
    are those of MATLAB's documented pdepe, 0-based: a script written for
    it carries over with its functions returning numpy arrays. Where m > 0
    and a = 0 the centre needs no condition (the solution is even in x
    there, as in a symmetric body): the left one is not used. A component
    with c = 0 is elliptic, the others parabolic.

    In x the solution is a polynomial of `degree` on each element between
    the breaks xmesh (finite elements in weak form, the flux continuous
    across the breaks); in t the nodal values are integrated by a
    variable-order BDF method with error control (SUNDIALS IDA). The
    values at the breaks are reported at each output time.

    Parameters
    ----------
    m : {0, 1, 2}
        The symmetry of the body.
    pdefun : callable
        ``c, f, s = pdefun(x, t, u, dudx)``: at one point, x and t floats,
        u and dudx of shape (n,), and c, f and s of shape (n,) each (or
        scalars, for all components alike). With vectorized=True, x of
        shape (N,), u and dudx (n, N), and c, f and s (n, N) each (or
        scalars; with n = 1 also (N,)). A break between two elements comes
        twice, with each element's dudx.
    icfun : callable
        ``u0 = icfun(x)``: at one point, shape (n,) (or a scalar when
        n = 1); vectorized, x of shape (N,) and u0 (n, N) (or (N,) when
        n = 1). It is called first at xmesh[0] (vectorized: at xmesh)
        to learn n.
    bcfun : callable
        ``pl, ql, pr, qr = bcfun(xl, ul, xr, ur, t)``: ul and ur of shape
        (n,) at xl = a and xr = b; each result of shape (n,) or a scalar.
        Each condition is p + q * f = 0, component by component.
    xmesh : array_like, shape (nx,)
        The breaks: at least two, finite and increasing. The solution is
        reported at them, and they stay breaks of every mesh.
    tspan : array_like, shape (nt,)
        The output times: at least two, finite and increasing; u0 is at
        tspan[0].
    rtol : float
        The relative tolerance of the time integration, > 0; below 100 eps
        (2.2e-14) it is taken as 100 eps.
    atol : float or array_like
        The absolute tolerance: one value, or one per component.
    degree : int
        The degree of each element, 1 to 32.
    vectorized : bool
        Whether pdefun and icfun take all points at once (see above).
        pdefun gets the same values either way, so the solutions are the
        same bits when it gives the same bits for a point as for that
        point's column: products, sums and functions such as np.exp do,
        but numpy computes u**2 and u**-1 of a scalar by another formula
        than of an array, and they may differ in the last bit; write
        u[0] * u[0] for the same bits.
    first_step : float or None
        IDA's first step; None for its own choice.
    max_step : float or None
        The longest step; None for no limit.
    max_order : int
        The highest order of the BDF formulas, 1 to 5.
    max_steps : int
        The most steps between two output times.
    adapt : bool
        Whether to fit the mesh to the initial values, then re-adapt it
        every 10 steps and at every output time from the elements'
        Legendre coefficients (splitting elements, and merging only what
        it split); the integration restarts on the new mesh, and the
        breaks of xmesh stay.
    adapt_tol : float or None
        The elements' error goal when adapting; None for rtol (with atol).
    max_nodes : int
        The most nodes an adapted mesh may have.
    verbose : {0, 1, 2}
        0 silent, 1 a summary, 2 a line per output time, to sys.stdout.
    args : tuple
        Extra arguments for pdefun, icfun and bcfun alike, after their own:
        pdefun(x, t, u, dudx, *args), icfun(x, *args) and
        bcfun(xl, ul, xr, ur, t, *args), as MATLAB's pdepe passes p1, p2, ...

    Returns
    -------
    PdeResult
        A dict whose keys are also attributes:

        sol : ndarray, shape (len(t), nx, n)
            sol[i, j, k] is component k at t[i] and xmesh[j], as MATLAB's
            sol(i, j, k) counted from 0.
        t : ndarray
            The output times reached: all of tspan on success, its first
            ones when the integration stopped.
        x : ndarray, shape (nx,)
            xmesh.
        status : int
            velm's codes, as solve_bvp's: 0 every output time reached; 1
            an adapted mesh would need more than max_nodes nodes (the
            integration went on, halving only the elements furthest above
            the goal that max_nodes left room for); 4 the integrator failed
            (IDA's flag in ida_flag), or found no consistent initial
            values, or its own values (u, u_x or t) stopped being finite
            (the solution overflowed, or the elements are too short or
            the steps too long for double arithmetic, as with
            xmesh = [0, 1e-300]); 6 a function returned a value that is
            not finite, which ends the integration.
        message : str
            The outcome in words, with where it arose: the t of the step
            tried (past the last output time reached), and for a value
            that is not finite the function, x and the component (from 0).
        success : bool
            status == 0.
        nfev, njev, nsteps : int
            Evaluations of the equations (each one call of pdefun on every
            point, or N calls at one point each), of the Jacobian, and the
            steps of the integration, over all restarts.
        ida_flag : int
            IDA's return flag when it failed, else 0.
        max_error : float
            The largest estimated spatial error over the output times,
            relative to the elements' goal atol + rtol |u| (or adapt_tol),
            from each element's last two Legendre coefficients. The time
            integration controls the error in time only: on a fixed mesh
            (adapt off) an estimate above 1 keeps the status 0, but the
            message says so and a RuntimeWarning is given; more elements,
            a higher degree or adapt=True lower it.
        meshes : list of PdeMesh
            The meshes used; mesh_of[i] is the index of t[i]'s, and
            node_values[i] (shape (n, len(mesh.x))) its nodal values.
        eval(xout, i=-1)
            The solution and its slope (u, dudx), each of shape
            (n,) + np.shape(xout), at output time t[i].
        mesh(i=-1)
            The PdeMesh of output time t[i].

    Raises
    ------
    velm.InvalidArgument
        A ValueError with .mnemonic: a bad m, xmesh, tspan or option; a
        function's result of the wrong shape (badShape, naming the
        function, the shape wanted and the one got); initial values with
        no finite equations (badFunction).
    TypeError
        A function that is not callable, or that returns no real numbers;
        an option of the wrong type.
    MemoryError
        The integrator's arrays (its band Jacobian grows with the square
        of components times degree) could not be had.
    Exception
        Whatever pdefun, icfun or bcfun raised, KeyboardInterrupt too: the
        integration stops at once and the same exception propagates.

    Notes
    -----
    The interpreter lock is released while the integration runs and taken
    only while a Python function runs. The same problem gives the same bits
    every time.
    """
    if not isinstance(args, tuple):
        raise TypeError("args must be a tuple, got " + type(args).__name__)
    if args:
        pdefun, icfun, bcfun = (_with_args(f, args) for f in (pdefun, icfun, bcfun))
    r = _velm._pdepe(m, pdefun, icfun, bcfun, xmesh, tspan, vectorized, dict(
        rtol=rtol, atol=atol, degree=degree, first_step=first_step, max_step=max_step,
        max_order=max_order, max_steps=max_steps, adapt=adapt, adapt_tol=adapt_tol,
        max_nodes=max_nodes, verbose=verbose))
    meshes = [PdeMesh(d["breaks"], d["degrees"], d["x"]) for d in r["meshes"]]
    result = PdeResult(
        sol=r["sol"], t=r["t"], x=r["x"], status=r["status"], message=r["message"],
        success=r["success"], nfev=r["nfev"], njev=r["njev"], nsteps=r["nsteps"],
        ida_flag=r["ida_flag"], max_error=r["max_error"], meshes=meshes, mesh_of=r["mesh_of"],
        node_values=r["values"])
    object.__setattr__(result, "_solution", r["solution"])
    if r["coarse"]:
        import warnings
        warnings.warn(r["message"], RuntimeWarning, stacklevel=2)
    return result


__all__ += ["eig_bvp", "EigResult"]
_eig_defaults = _velm.defaults["eig_bvp"]


class EigResult(_Result):
    """The result of eig_bvp: a dict whose keys are also attributes. See
    eig_bvp for the fields."""


def _coefficient(C, name, n):
    """A or M as a function of the points x, (n, n, len(x)) values."""
    import numpy as np
    if callable(C):
        def at(x):
            v = np.asarray(C(x))
            return np.broadcast_to(v[..., None], (n, n, x.size)) if v.ndim == 2 else v
        return at
    v = np.asarray(C)
    if v.shape != (n, n):
        raise ValueError(f"{name} must be an (n, n) array or a function of x, got shape "
                         f"{v.shape}")
    return lambda x: np.broadcast_to(v[..., None], (n, n, x.size))


def eig_bvp(fun, bc, x, k=_eig_defaults["k"], sigma=0, tol=_eig_defaults["tol"],
            max_nodes=_eig_defaults["max_nodes"], A=None, M=None, S=None, n=None,
            degree=_eig_defaults["degree"], max_degree=_eig_defaults["max_degree"]):
    """The eigenvalues lam nearest sigma of the linear problem

        y' = A(x) y + lam M(x) y + S y / (x - a) on [a, b],
        Ba(lam) y(a) + Bb(lam) y(b) = 0,

    with error control: each eigenvalue meets
    |error| <= tol * max(|lam|, 1e-3 * max_j |lam_j|).

    Parameters
    ----------
    fun : callable fun(x, y, lam) -> (n, len(x)), as solve_bvp's fun (x of
        shape (m,), y of shape (n, m), lam a number), linear and
        homogeneous in y and lam: (A(x) + lam M(x)) y. Real or complex
        values. None when A and M are given.
    bc : callable bc(ya, yb, lam) -> (n,), the conditions' residuals, linear
        and homogeneous in ya, yb and lam. fun and bc are evaluated at real
        y and lam only; one that is not linear is refused.
    x : the first mesh's breaks, strictly increasing (a and b first and
        last). The mesh adapts from there.
    k : how many eigenvalues (default 6).
    sigma : the target (a real or complex number), or 'LR' for the k of
        largest real part.
    tol : the relative tolerance of every eigenvalue (default 1e-8).
    max_nodes : the most nodes a mesh may have.
    A, M : instead of fun, the coefficients: (n, n) arrays, or functions
        A(x) of the points returning (n, n) or (n, n, len(x)).
    S : the singular term, (n, n) real, or None.
    n : the components; read from A, M or S when given, else required.
    degree, max_degree : the first mesh's degree, and the highest before
        the elements are split.

    Returns
    -------
    EigResult with fields
        eigenvalues : (k,), nearest sigma first: real when the problem and
            these eigenvalues are, else complex
        sol : list of k callables, each eigenfunction as solve_bvp's sol
            (sol[i](x) of shape (n,) + np.shape(x)), scaled to a largest value
            of 1, real (complex for a complex eigenfunction)
        x : the nodes, y : (k, n, len(x)), the eigenfunctions there
        error : (k,) each eigenvalue's estimated absolute error (against the
            discretisation two degrees lower on the same breaks), bound : what
            it was allowed
        function_error : (k,) each eigenfunction's estimated error in the max
            norm (its elements' last two Legendre coefficients, at most)
        status : 0 converged, 1 node limit (scipy's codes), message, success,
        nodes, meshes, breaks, degrees.

    The discrete problem is dense (LAPACK's QZ), so its cost grows as the
    cube of n times the nodes.

    Examples
    --------
    >>> import numpy as np, velm
    >>> r = velm.eig_bvp(lambda x, y, lam: np.vstack((y[1], -lam * y[0])),
    ...                  lambda ya, yb, lam: np.array([ya[0], yb[0]]), [0, np.pi], k=3, n=2)
    >>> np.round(r.eigenvalues.real, 10)
    array([1., 4., 9.])
    """
    import numpy as np
    coefficients = None
    if A is not None or M is not None:
        if A is None or M is None:
            raise TypeError("A and M must be given together (or fun alone)")
        if n is None:
            n = np.shape(A)[0] if not callable(A) else np.shape(M)[0] if not callable(M) else None
        if n is None and S is not None:
            n = np.shape(S)[0]
        if n is None:
            raise TypeError("n must be given when A and M are both functions")
        Af, Mf = _coefficient(A, "A", n), _coefficient(M, "M", n)
        coefficients = lambda t: (Af(t), Mf(t))
    if n is None:
        if S is None:
            raise TypeError("n (the components) must be given with fun")
        n = np.shape(S)[0]
    largest = isinstance(sigma, str)
    if largest and sigma != "LR":
        raise ValueError("sigma must be a number or 'LR', got " + repr(sigma))
    if not largest:
        try:
            sigma = complex(sigma)
        except (TypeError, ValueError):
            raise TypeError("sigma must be a number or 'LR', got "
                            + type(sigma).__name__) from None
    r = _velm._eig_bvp(fun, coefficients, bc, x, n, S, k, None if largest else sigma, largest,
                       tol, max_nodes, degree, max_degree)
    lam = r["lambda"]
    if not r["complex"] and not np.any(lam.imag):
        lam = lam.real
    y = r["re"] + 1j * r["im"] if np.any(r["im"]) else r["re"]
    sols = [BvpInterpolant(r["breaks"].copy(), r["degrees"].copy(), r["x"].copy(), y[i].copy())
            for i in range(y.shape[0])]
    return EigResult(eigenvalues=lam, sol=sols, x=r["x"], y=y, error=r["error"],
                     bound=r["bound"], function_error=r["function_error"], status=r["status"], message=r["message"],
                     success=r["success"], nodes=r["nodes"], meshes=r["meshes"],
                     breaks=r["breaks"], degrees=r["degrees"])
