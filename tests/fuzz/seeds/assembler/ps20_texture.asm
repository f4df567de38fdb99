ps_2_0
dcl t0.xy
dcl_2d s0
def c1, 0.5, 0.25, 0, 1
texld r0, t0, s0
mul r1, r0, c0
add_sat r1.xyz, r1, c1.x
cmp r1.w, -r0.w, c1.z, c1.w
mov oC0, r1
