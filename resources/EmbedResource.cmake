# cmake -DINPUT=<file> -DOUTPUT=<source> -DTYPE=<resource type> -DID=<resource id> -P EmbedResource.cmake
# Writes a C++ source that holds the file's bytes and enters them as a module resource of the module
# it is built into.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.new
"// Made from resources/${name} at build time: resource \"${TYPE}\" ${ID}, ${size} bytes.\n"
"#include \"platform/Resources.h\"\n\n"
"namespace {\n"
"const unsigned char kData[${size}] = {\n    ${bytes}\n};\n"
"const platform::ModuleResource kResource(u\"${TYPE}\", ${ID}, kData, sizeof kData);\n"
"}  // namespace\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
