# Writes a C++ source that registers a resource script with the layer at
# start-up. Arguments: RC (the script), OUT (the source), NAME (script name).

# The script's text with each #include "file" that exists beside the
# including file inlined (system headers stay as they are).
function(expand_includes file depth out_var)
  file(READ ${file} content)
  get_filename_component(dir ${file} DIRECTORY)
  string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${content}")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "#[ \t]*include[ \t]*\"([^\"]+)\"" "\\1" name "${inc}")
    string(REPLACE "\\" "/" name "${name}")
    if(EXISTS "${dir}/${name}" AND depth LESS 8)
      math(EXPR next "${depth} + 1")
      expand_includes("${dir}/${name}" ${next} sub)
      string(REPLACE "${inc}" "${sub}" content "${content}")
    endif()
  endforeach()
  set(${out_var} "${content}" PARENT_SCOPE)
endfunction()

function(hex_array file out_var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

expand_includes(${RC} 0 text)
set(tmp ${OUT}.txt)
file(WRITE ${tmp} "${text}")
hex_array(${tmp} text_hex)

get_filename_component(rc_dir ${RC} DIRECTORY)
set(files_code "")
set(arrays "")
set(index 0)
string(REGEX MATCHALL "[A-Za-z0-9_]+[ \t]+(ICON|CURSOR|BITMAP|RCDATA|MESSAGETABLE|11)[ \t]+([A-Z]+[ \t]+)*\"[^\"]+\"" icons "${text}")
foreach(stmt IN LISTS icons)
  string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" fname "${stmt}")
  string(REPLACE "\\\\" "/" fpath "${fname}")
  string(REPLACE "\\" "/" fpath "${fpath}")
  if(EXISTS "${rc_dir}/${fpath}")
    hex_array("${rc_dir}/${fpath}" fhex)
    string(APPEND arrays "static const unsigned char kFile${index}[] = {${fhex}0};\n")
    string(APPEND files_code "    winlin::resources::RegisterFile(\"${NAME}\", \"${fpath}\", kFile${index}, sizeof kFile${index} - 1);\n")
    math(EXPR index "${index} + 1")
  endif()
endforeach()

file(WRITE ${OUT}.new "// Generated from ${RC}; do not edit.
#include <cstddef>
namespace winlin::resources {
void RegisterScript(const char* name, const unsigned char* text, size_t size);
void RegisterFile(const char* script, const char* fileName, const unsigned char* data, size_t size);
}
namespace {
static const unsigned char kText[] = {${text_hex}0};
${arrays}struct Registrar {
  Registrar() {
    winlin::resources::RegisterScript(\"${NAME}\", kText, sizeof kText - 1);
${files_code}  }
} registrar;
}  // namespace
")
file(REMOVE ${tmp})
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.new ${OUT})
file(REMOVE ${OUT}.new)
