# Writes OUTPUT, a C++ source holding every resource file under FOLDER; see embed_resources.cmake.
cmake_policy(SET CMP0057 NEW)
set(arrays "")
set(entries "")
set(seen "")
set(count 0)
foreach(type IN LISTS TYPES)
    file(GLOB files ${FOLDER}/${type}/*)
    list(SORT files)
    foreach(path IN LISTS files)
        get_filename_component(name ${path} NAME)
        if(NOT name MATCHES "^([0-9]+)(_[A-Za-z0-9_]+)?\\.(json|png)$")
            message(FATAL_ERROR "Resource file ${path} is not named <id>[_words].json|png")
        endif()
        set(id ${CMAKE_MATCH_1})
        if("${type}:${id}" IN_LIST seen)
            message(FATAL_ERROR "Two ${type} resources have the id ${id} in ${FOLDER}")
        endif()
        list(APPEND seen "${type}:${id}")
        file(READ ${path} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
        string(APPEND arrays "// ${type}/${name}\nconst unsigned char kData${count}[] = {\n    ${bytes}0x00};\n")
        # The size leaves out the zero added above, which only keeps empty files legal C++.
        string(SUBSTRING "${type}" 0 1 first)
        string(TOUPPER "${first}" first)
        string(SUBSTRING "${type}" 1 -1 rest)
        if(type STREQUAL "toolbar")
            set(rest "oolBar")
        endif()
        string(APPEND entries "    {EResourceType::k${first}${rest}, ${id}, kData${count}, sizeof kData${count} - 1},\n")
        math(EXPR count "${count} + 1")
    endforeach()
endforeach()
if(count EQUAL 0)
    set(table "const CResourceSet kSet{std::span<const SResource>{}};\n")
else()
    set(table "const SResource kResources[] = {\n${entries}};\nconst CResourceSet kSet{kResources};\n")
endif()
file(WRITE ${OUTPUT}.new "// Made by cmake/embed_resources_script.cmake from ${FOLDER}; do not edit.
#include \"res/resource_set.h\"

namespace tollaven {
namespace {

${arrays}
${table}
} // namespace

const CResourceSet& ${FUNCTION}() { return kSet; }

} // namespace tollaven
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
