vs_1_1
dcl_position v0
dcl_texcoord v1
def c8, 1, 0.5, 0, 1
m4x4 oPos, v0, c0
mov oT0.xy, v1
mad oD0, v0.y, c8.y, c8.x
