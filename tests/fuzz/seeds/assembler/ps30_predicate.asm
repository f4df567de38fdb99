ps_3_0
dcl_texcoord0 v0.xy
dcl vPos.xy
dcl_2d s0
def c0, 0, 1, 0.5, -1
setp_gt p0.x, v0.x, c0.z
texldl r0, v0, s0
(p0.x) mov r0, c0.y
(!p0.x) add r0, r0, c0.w
dsx r1, v0
dsy r2, v0
add r1, r1, r2
texkill r1
rep i0
break_ge r0.x, c0.y
endrep
mov oC0, r0
mov oDepth, c0.z
