# ty3_glob_sources(<var> <dir>...): the .cpp/.h files of the given folders (not recursive).
function(ty3_glob_sources var)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()
