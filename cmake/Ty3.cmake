# ty3_glob_sources(<var> <dir>...): the .cpp/.h files of the given folders (not recursive).
function(ty3_glob_sources var)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# ty3_add_report_plugin(<Report> SOURCES <files...> [LIBS <libs...>]): the report plug-in
# VR3_<Report>.so in the common bin folder, beside the programs that load it. It links its own
# copy of ty3api (its own connection globals and dmAPI) and exports TY3_Report_<Report> alone:
# hidden visibility, the static libraries' symbols kept local, and a version script for the rest.
function(ty3_add_report_plugin report)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(target VR3_${report})
    add_library(${target} MODULE ${ARG_SOURCES})
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global: TY3_Report_${report};\n  local: *;\n};\n")
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${target}
        LIBRARY_OUTPUT_DIRECTORY ${TY3_BIN_DIR}
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${map})
    target_link_libraries(${target} PRIVATE ty3api ${ARG_LIBS})
    target_link_options(${target} PRIVATE
        LINKER:--exclude-libs,ALL LINKER:--version-script=${map} LINKER:-z,defs)
endfunction()
