/*
 * Maps the scalars of a typed value, counted in declaration order, to the float4 registers and
 * components they occupy. Word counts and register counts both recurse through struct members in
 * the same order, and the lookup walks the two side by side, so a change to one count must be
 * matched in the other.
 */
#include "d3dx9/fx/description.h"

namespace winlin::fx {

size_t TypeDesc::ElementWords() const {
  if (cls == D3DXPC_STRUCT) {
    size_t n = 0;
    for (const TypeDesc& m : members) n += m.Words();
    return n;
  }
  if (cls == D3DXPC_OBJECT) return 0;
  return size_t(rows) * cols;
}

size_t TypeDesc::ElementRegisters() const {
  switch (cls) {
    case D3DXPC_MATRIX_ROWS: return rows;
    case D3DXPC_MATRIX_COLUMNS: return cols;
    case D3DXPC_STRUCT: {
      size_t n = 0;
      for (const TypeDesc& m : members) n += m.ElementRegisters() * m.Count();
      return n;
    }
    default: return 1;
  }
}

void TypeDesc::Component(size_t k, size_t* reg, size_t* comp) const {
  size_t per = ElementWords();
  size_t element = per ? k / per : 0;
  k = per ? k % per : 0;
  size_t base = element * ElementRegisters();
  switch (cls) {
    case D3DXPC_SCALAR: *reg = base, *comp = 0; return;
    case D3DXPC_VECTOR: *reg = base, *comp = k; return;
    case D3DXPC_MATRIX_ROWS: *reg = base + k / cols, *comp = k % cols; return;
    // Packing by columns swaps the two roles: in a matrix of 4 rows and 3 columns, scalar 5 is row
    // 1, column 2, so it lands in register 2, component 1.
    case D3DXPC_MATRIX_COLUMNS: *reg = base + k % cols, *comp = k / cols; return;
    case D3DXPC_STRUCT:
      for (const TypeDesc& m : members) {
        size_t n = m.Words();
        if (k < n) {
          m.Component(k, reg, comp);
          *reg += base;
          return;
        }
        k -= n;
        base += m.ElementRegisters() * m.Count();
      }
      [[fallthrough]];
    default: *reg = base, *comp = 0; return;
  }
}

}  // namespace winlin::fx
