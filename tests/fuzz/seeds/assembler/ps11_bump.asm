ps_1_1
def c0, 0, 0, 1, 0
tex t0
texbem t1, t0
texm3x3pad t1, t0
texm3x3pad t2, t0
texm3x3spec t3, t0, c0
mul_x2 r0, t1, t3_bx2
