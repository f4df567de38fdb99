ps_2_x
dcl t0
def c0, 1, 2, 3, 4
call l0
mov oC0, r0
ret
label l0
nrm r0.xyz, t0
pow r0.w, c0.x, c0.y
ret
