// Passes over the machine-level program: copy propagation, dead code,
// the operand rules of each profile, and register allocation.
#pragma once

#include "d3dx9/hlsl/diagnostics.h"
#include "d3dx9/hlsl/ir.h"
#include "d3dx9/hlsl/profile.h"

namespace winlin::hlsl {

void PropagateCopies(ir::Program& p);
void RemoveDeadCode(ir::Program& p);
// Rewrites operands the profile does not accept (swizzles, register kinds,
// the number of constant or input registers an instruction may read).
void Legalize(ir::Program& p, const Profile& profile);
// Assigns r# registers; returns the number used.
int AllocateRegisters(ir::Program& p);

// Instruction slots of a program as the profile counts them.
void CountSlots(const ir::Program& p, const Profile& profile, int* arithmetic, int* texture);

}  // namespace winlin::hlsl
