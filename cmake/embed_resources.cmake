# tollaven_embed_resources(<target> FOLDER <dir> FUNCTION <name>): compiles every resource file
# under <dir> into <target> as bytes, reachable through "const CResourceSet& <name>()". Files sit
# in one folder per resource type (string, menu, accelerator, toolbar, bitmap, icon) and are
# named by their id, optionally followed by '_' and a word for people ("143_program.png").
# Dialog .ui files are left out: uic compiles them into the targets that show them.
function(tollaven_embed_resources target)
    cmake_parse_arguments(ARG "" "FOLDER;FUNCTION" "" ${ARGN})
    set(types string menu accelerator toolbar bitmap icon)
    set(files)
    foreach(type IN LISTS types)
        file(GLOB found CONFIGURE_DEPENDS ${ARG_FOLDER}/${type}/*)
        list(APPEND files ${found})
    endforeach()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DFOLDER=${ARG_FOLDER} -DOUTPUT=${output}
                -DFUNCTION=${ARG_FUNCTION} "-DTYPES=${types}"
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_resources_script.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/embed_resources_script.cmake
        COMMENT "Embedding the resources of ${ARG_FOLDER}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
