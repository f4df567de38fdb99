# Writes the list of exports of the system libraries the layer stands in
# for: each function a public header declares as "WINAPI Name(", under the
# library of that header. Included with INCLUDE (the headers' folder) and
# OUT (the file to write) set; runs again when a header changes.
set(modules
  winbase.h Kernel32 winuser.h User32 wingdi.h Gdi32 winreg.h Advapi32 mmsystem.h Winmm
  commctrl.h Comctl32 d3d9.h D3d9 d3dx9core.h D3dx9 d3dx9effect.h D3dx9 d3dx9math.h D3dx9
  d3dx9mesh.h D3dx9 d3dx9shader.h D3dx9 d3dx9tex.h D3dx9 d3dx9xof.h D3dx9 xinput.h Xinput dwmapi.h Dwmapi imm.h Imm32)
set(text "// Made by exports.cmake from the public headers.\n")
list(LENGTH modules n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET modules ${i} header)
  list(GET modules ${j} module)
  if(NOT EXISTS ${INCLUDE}/${header})
    continue()
  endif()
  file(STRINGS ${INCLUDE}/${header} lines REGEX "WINAPI[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*\\(")
  set(seen "")
  foreach(line ${lines})
    string(REGEX MATCH "WINAPI[ \t]+([A-Za-z_][A-Za-z_0-9]*)[ \t]*\\(" m "${line}")
    set(name ${CMAKE_MATCH_1})
    if(name AND NOT "${name}" IN_LIST seen AND NOT line MATCHES "^[ \t]*(typedef|#)" AND NOT line MATCHES "\\(WINAPI")
      list(APPEND seen ${name})
      string(APPEND text "WINLIN_EXPORT(${module}, ${name})\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
