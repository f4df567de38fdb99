// Passes over the machine-level program: copy propagation, dead code,
// the operand rules of each profile, and register allocation.
#pragma once

#include <cstdint>
#include <vector>

#include "d3dx9/hlsl/diagnostics.h"
#include "d3dx9/hlsl/ir.h"
#include "d3dx9/hlsl/profile.h"

namespace winlin::hlsl {

void PropagateCopies(ir::Program& p);
void RemoveDeadCode(ir::Program& p);
// Computes into output registers directly where a temporary is only copied
// there.
void WriteOutputsDirectly(ir::Program& p, const Profile& profile);
// Rewrites operands the profile does not accept (swizzles, register kinds,
// the number of constant or input registers an instruction may read).
void Legalize(ir::Program& p, const Profile& profile);
// Assigns r# registers; returns the number used.
int AllocateRegisters(ir::Program& p);

// The deepest nesting of dependent texture reads: a read whose coordinates
// are an input register is not dependent (level 0); a read at computed
// coordinates is one level deeper than the deepest read they were computed
// from (level 1 when computed from inputs only). `coordMask` gives the coordinate components a sampling instruction
// reads from its sampler's uniform id. *deepest is the read at that level.
int DependentReadDepth(const ir::Program& p, const std::vector<uint8_t>& coordMask, const ir::Inst** deepest);

// Instruction slots of a program as the profile counts them.
void CountSlots(const ir::Program& p, const Profile& profile, int* arithmetic, int* texture);

}  // namespace winlin::hlsl
