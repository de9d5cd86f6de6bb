/*
 * Turns a mesh table into a host struct and back again. On the way out the core fills host buffers
 * with nodes, element numbers and operators, which become fields beside the values that define the
 * table: breaks, interior counts, exponents, kind and geometry. On the way back only those
 * defining values rebuild the table, and the stored nodes and element numbers are then compared
 * with it. The operators are not read back, so a change to them in the struct has no effect on the
 * rebuilt mesh.
 */
#include "mesh_struct.hpp"

#include <cstdint>

#include "sparse.hpp"

namespace velm::host {

namespace {

// mesh_struct indexes this by the integer value of Geometry, so the order must follow that enum.
const char* const geometry_names[] = {"none", "slab", "cylinder", "sphere"};

// The count 14 is written by hand where the struct is created, so a name added or removed here
// must change it there too.
const char* fields[] = {"x",    "element",    "D1",    "D2",   "W",        "J", "breaks",
                        "kind", "n_interior", "alpha", "beta", "geometry", "L", "g"};

}  // namespace

Status geometry_name(const char* name, std::string_view text, Geometry& out) {
  return check::geometry(name, text, out, true);
}

mxArray* mesh_struct(const Call& call, const MeshTable& table) {
  const MeshLayout l = mesh_layout(table);
  // Without a geometry, L and g are given to the core as empty spans and end up as empty arrays,
  // so the struct has the same fields in either case.
  const bool body = table.geometry() != Geometry::none;
  const std::size_t n = l.nodes;
  double* x = host_buffer<double>(n);
  double* W = host_buffer<double>(n);
  double* g = host_buffer<double>(n);
  std::int64_t* element = host_buffer<std::int64_t>(n);
  const HostCsr D1(n, n, l.nonzeros), D2(n, n, l.nonzeros);
  const HostCsr J(l.continuity_rows, n, l.continuity_nonzeros);
  const HostCsr L(body ? n : 0, n, body ? l.nonzeros : 0);
  call.require(mesh(table,
                    {{x, n},
                     {element, n},
                     D1.span(),
                     D2.span(),
                     J.span(),
                     {W, n},
                     body ? L.span() : CsrSpan{},
                     {g, body ? n : 0}},
                    call.scratch(mesh_scratch(table))));

  // Elements are numbered from 1, as Octave counts.
  double* numbers = host_buffer<double>(n);
  for (std::size_t i = 0; i < n; ++i) numbers[i] = static_cast<double>(element[i] + 1);
  const std::span<const double> breaks = table.breaks(), counts = table.counts();
  mxArray* M = mxCreateStructMatrix(1, 1, 14, fields);
  mxSetField(M, 0, "x", doubles_of(x, n, 1));
  mxSetField(M, 0, "element", doubles_of(numbers, n, 1));
  mxSetField(M, 0, "D1", sparse_of(D1));
  mxSetField(M, 0, "D2", sparse_of(D2));
  mxSetField(M, 0, "W", doubles_of(W, n, 1));
  mxSetField(M, 0, "J", sparse_of(J));
  mxSetField(M, 0, "breaks", doubles_of(breaks.data(), breaks.size(), 1));
  mxSetField(M, 0, "kind", mxCreateString(table.kind() == MeshKind::lobatto ? "lobatto" : "radau"));
  mxSetField(M, 0, "n_interior", doubles_of(counts.data(), counts.size(), 1));
  mxSetField(M, 0, "alpha", mxCreateDoubleScalar(table.exponents().alpha));
  mxSetField(M, 0, "beta", mxCreateDoubleScalar(table.exponents().beta));
  mxSetField(M, 0, "geometry", mxCreateString(geometry_names[static_cast<int>(table.geometry())]));
  mxSetField(M, 0, "L", body ? sparse_of(L) : doubles_of(nullptr, 0, 0));
  mxSetField(M, 0, "g", doubles_of(g, body ? 1 : 0, body ? n : 0));
  return M;
}

void read_mesh(Call& call, int k, MeshTable& table) {
  const std::span<const double> x = call.read_field(k, "x");
  const std::span<const double> element = call.read_field(k, "element");
  const std::span<const double> breaks = call.read_field(k, "breaks");
  const std::span<const double> counts = call.read_field(k, "n_interior");
  const std::span<const double> alpha = call.read_field(k, "alpha");
  const std::span<const double> beta = call.read_field(k, "beta");
  MeshKind kind{};
  call.require(check::mesh_kind("M.kind", call.read_text_field(k, "kind"), kind));
  Geometry geometry{};
  call.require(geometry_name("M.geometry", call.read_text_field(k, "geometry"), geometry));
  // This must come before alpha[0] and beta[0] are read, since an empty field has no first
  // element.
  if (alpha.size() != 1 || beta.size() != 1)
    call.refuse("badMesh",
                "M is not a mesh that velm made: its fields alpha and beta must be single values");
  call.require(MeshTable::make(breaks, counts, kind, {alpha[0], beta[0]}, geometry, table));
  // Breaks and counts may form a valid table that no longer fits the stored nodes, so the
  // comparison has to follow the rebuild.
  call.require(mesh_matches("M", x, element, 1, table));
}

}  // namespace velm::host
