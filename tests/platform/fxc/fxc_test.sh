#!/usr/bin/env bash
# Usage: fxc_test.sh FXC SOURCE_DIR
set -u
fxc="$1"; src="$2"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
failures=0; passed=0
check() {  # check NAME CONDITION...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name" >&2; failures=$((failures + 1)); fi
}
magic() { [ "$(od -An -tx1 -N4 "$1" | tr -d ' ')" = "$2" ]; }

"$fxc" /? > "$work/help.txt"; check "/? exits 0" [ $? -eq 0 ]
check "/? lists /Fo" grep -q "/Fo" "$work/help.txt"
"$fxc" /nologo /Q x.fx 2> "$work/err.txt"; check "an unknown option exits 1" [ $? -eq 1 ]
"$fxc" /nologo /T fx_2_0 2> "$work/err.txt"; check "no input exits 1" [ $? -eq 1 ]
"$fxc" /nologo /T fx_2_0 "$work/missing.fx" 2> "$work/err.txt"; check "a missing file exits 1" [ $? -eq 1 ]

# A shader with a macro and an include from /I, in both option spellings.
mkdir -p "$work/inc"
printf 'float4 Tint() { return float4(SCALE, 0, 0, 1); }\n' > "$work/inc/tint.fxh"
printf '#include "tint.fxh"\nfloat4 Main() : COLOR { return Tint(); }\n' > "$work/ps.hlsl"
"$fxc" /nologo /T ps_2_0 /E Main /D SCALE=0.5 /I "$work/inc" /Fo "$work/ps.o" /Fc "$work/ps.asm" /Fh "$work/ps.h" "$work/ps.hlsl"
check "a pixel shader compiles" [ $? -eq 0 ]
check "the object is ps_2_0 bytecode" magic "$work/ps.o" 0002ffff
check "the listing names the profile" grep -q "ps_2_0" "$work/ps.asm"
check "the header holds the bytes" grep -q "const BYTE g_Main\[\]" "$work/ps.h"
printf '#include "tint.fxh"\nfloat4 Main(float4 p : POSITION) : POSITION { return p * Tint().x; }\n' > "$work/vs.hlsl"
"$fxc" -nologo -T vs_2_0 -E Main -DSCALE=1 -I"$work/inc" -Fo"$work/vs.o" "$work/vs.hlsl"
check "dash options with joined values" [ $? -eq 0 ]
check "the object is vs_2_0 bytecode" magic "$work/vs.o" 0002feff

# /WX: a warning fails the compilation; /Gfa keeps a branch out of the code.
printf 'float4 Main(float2 uv : TEXCOORD0) : COLOR\n{\n  float4 c = 0;\n  if (uv.x > 0.5) c = uv.xyxy;\n  return c;\n}\n' > "$work/branch.hlsl"
printf 'float4 Main() : COLOR\n{\n  float3 v = float4(1, 2, 3, 4);\n  return v.xyzx;\n}\n' > "$work/warn.hlsl"
"$fxc" /nologo /T ps_2_0 /E Main /Fo "$work/warn.o" "$work/warn.hlsl" 2> "$work/err.txt"
check "a warning alone compiles" [ $? -eq 0 ]
check "the warning is shown" grep -q ": warning X" "$work/err.txt"
rm -f "$work/warn.o"
"$fxc" /nologo /WX /T ps_2_0 /E Main /Fo "$work/warn.o" "$work/warn.hlsl" 2> "$work/err.txt"
check "/WX fails on a warning" [ $? -eq 1 ]
check "/WX writes no object" [ ! -e "$work/warn.o" ]
"$fxc" /nologo /WX /T ps_2_0 /E Main /Fo "$work/branch.o" "$work/branch.hlsl"
check "/WX passes without a warning" [ $? -eq 0 ]
"$fxc" /nologo /T ps_3_0 /E Main /Gfp /Fc "$work/gfp.asm" "$work/branch.hlsl"
"$fxc" /nologo /T ps_3_0 /E Main /Gfa /Fc "$work/gfa.asm" "$work/branch.hlsl"
check "/Gfp branches" grep -q "^ *if" "$work/gfp.asm"
check "/Gfa does not" sh -c "! grep -q '^ *if' '$work/gfa.asm'"

# /dumpbin reads objects, not sources.
"$fxc" /nologo /dumpbin "$work/ps.hlsl" 2> "$work/err.txt"
check "/dumpbin of a source exits 1" [ $? -eq 1 ]
"$fxc" /nologo /dumpbin /Fc "$work/ps.dump" "$work/ps.o"
check "/dumpbin of a shader object" grep -q "ps_2_0" "$work/ps.dump"

# Errors: file(line,col): error Xnnnn: text, exit 1, no output.
printf 'float4 Main() : COLOR\n{\n  return undefined_thing;\n}\n' > "$work/bad.hlsl"
"$fxc" /nologo /T ps_2_0 /E Main /Fo "$work/bad.o" "$work/bad.hlsl" 2> "$work/err.txt"
check "an error exits 1" [ $? -eq 1 ]
check "the message has the file, line and column" grep -Eq "bad\.hlsl\(3,[0-9]+\): error X[0-9]{4}: " "$work/err.txt"
check "no object is written" [ ! -e "$work/bad.o" ]

# The corpus effects, built to binaries.
corpus=""
for up in "$src/.." "$src/../.." "$src/../../.."; do
  [ -d "$up/shared/corpus/fx/fna-stock/HLSL" ] && corpus="$up/shared/corpus/fx/fna-stock" && break
done
if [ -n "$corpus" ]; then
  for f in "$corpus"/HLSL/*.fx; do
    b="$(basename "$f" .fx)"
    "$fxc" /nologo /T fx_2_0 /Fo "$work/$b.fxo" /Fc "$work/$b.txt" "$f"
    check "$b builds" [ $? -eq 0 ]
    check "$b is an fx_2_0 binary" magic "$work/$b.fxo" 0109fffe
    check "$b's listing has its technique" grep -q "^technique " "$work/$b.txt"
    # /dumpbin lists a binary as it lists the source it was built from,
    # the reference's binary too.
    "$fxc" /nologo /dumpbin "$work/$b.fxo" > "$work/$b.dump"
    check "$b's binary lists" [ $? -eq 0 ]
    check "$b's binary lists as its source" cmp -s "$work/$b.dump" "$work/$b.txt"
    "$fxc" /nologo /dumpbin "$corpus/FXB/$b.fxb" > "$work/$b.ref"
    check "the reference's $b lists" grep -q "^technique " "$work/$b.ref"
  done
else
  echo "note: ../shared/corpus/fx/fna-stock is not there; its effects were not built"
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
