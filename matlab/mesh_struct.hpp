#pragma once
// The mesh as the host holds it: a struct of its operators and of the table
// they come from, which velm_mesh_interp reads back to rebuild the mesh.
#include "marshal.hpp"

namespace velm::host {

// 'none', 'slab', 'cylinder' or 'sphere'.
Status geometry_name(const char* name, std::string_view text, Geometry& out);

// The struct of the mesh: its operators, elements numbered from 1.
mxArray* mesh_struct(const Call& call, const MeshTable& table);

// The mesh of the struct input k, rebuilt from its table and checked
// against its nodes.
void read_mesh(Call& call, int k, MeshTable& table);

}  // namespace velm::host
