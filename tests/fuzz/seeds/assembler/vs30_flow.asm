vs_3_0
dcl_position v0
dcl_position o0
dcl_texcoord o1.xy
defi i0, 4, 0, 1, 0
def c10, 0, 1, 2, 0.25
mov r0, c10.x
loop aL, i0
add r0, r0, c[aL + 20]
endloop
if b0
mul r0, r0, c10.w
else
mov r0, v0
endif
mova a0.x, c10.z
add o0, v0, c[a0.x + 4]
mov o1.xy, r0
