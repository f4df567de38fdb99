ps_1_4
texld r0, t0
texcrd r1.rgb, t1
bem r1.rg, r1, r0
phase
texld r1, r1
texdepth r5
mov r0, r1
