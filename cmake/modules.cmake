# The game's modules: one static library per module, each with the modules it may use. A module
# may name only modules declared before it, so the dependencies point one way by construction,
# and at configure time every source and header of a module is read: an #include of a module it
# does not depend on (directly or through another module) stops the build with the file, the line
# and the missing dependency.
#
#   leanline_module(NAME <name> DIRS <folders below src> [DEPS <modules>] [LIBS <libraries>]
#                   [EXCLUDE <file names>])
#
# NAME is the target's suffix (the target is leanline_<name>); DIRS are the folders the module
# owns; DEPS the modules it uses (public, so that a user of a module sees what it includes);
# LIBS outside libraries only its own files use (backends); EXCLUDE sources that another target
# compiles (the executable's main).

set(LEANLINE_MODULES "" CACHE INTERNAL "")

# The module that owns `path` (a path below src/), or "" when no module owns it.
function(leanline_owner_of path out)
    set(best "")
    set(best_len 0)
    foreach(module ${LEANLINE_MODULES})
        foreach(dir ${LEANLINE_MODULE_${module}_DIRS})
            string(LENGTH "${dir}/" len)
            string(SUBSTRING "${path}" 0 ${len} head)
            if(head STREQUAL "${dir}/" AND len GREATER best_len)
                set(best ${module})
                set(best_len ${len})
            endif()
        endforeach()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(leanline_module)
    cmake_parse_arguments(M "" "NAME" "DIRS;DEPS;LIBS;EXCLUDE" ${ARGN})
    set(closure)
    foreach(dep ${M_DEPS})
        if(NOT dep IN_LIST LEANLINE_MODULES)
            message(FATAL_ERROR "module ${M_NAME}: '${dep}' is not a module declared before it")
        endif()
        list(APPEND closure ${dep} ${LEANLINE_MODULE_${dep}_CLOSURE})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set(LEANLINE_MODULE_${M_NAME}_DIRS ${M_DIRS} CACHE INTERNAL "")
    set(LEANLINE_MODULE_${M_NAME}_CLOSURE ${closure} CACHE INTERNAL "")

    set(sources)
    set(files)
    foreach(dir ${M_DIRS})
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
        file(GLOB_RECURSE dir_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp
            ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
        list(APPEND sources ${dir_sources})
        list(APPEND files ${dir_files})
    endforeach()
    foreach(name ${M_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "/${name}$")
    endforeach()
    set(LEANLINE_MODULES ${LEANLINE_MODULES} ${M_NAME} CACHE INTERNAL "")

    # A nested folder declared as a module of its own belongs to that module, not to this one.
    set(own_sources)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${src})
        leanline_owner_of(${rel} owner)
        if(owner STREQUAL M_NAME)
            list(APPEND own_sources ${src})
        endif()
    endforeach()

    set(LEANLINE_MODULE_${M_NAME}_FILES ${files} CACHE INTERNAL "")

    add_library(leanline_${M_NAME} STATIC ${own_sources})
    target_include_directories(leanline_${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    foreach(dep ${M_DEPS})
        target_link_libraries(leanline_${M_NAME} PUBLIC leanline_${dep})
    endforeach()
    if(M_LIBS)
        target_link_libraries(leanline_${M_NAME} PRIVATE ${M_LIBS})
    endif()
endfunction()

# Reads every module's files once all modules are declared (an include may point at a module
# declared later, which is exactly what must not happen).
function(leanline_check_modules)
    foreach(module ${LEANLINE_MODULES})
        set(files ${LEANLINE_MODULE_${module}_FILES})
        foreach(f ${files})
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
            leanline_owner_of(${rel} owner)
            if(NOT owner STREQUAL module)
                continue()
            endif()
            file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line ${includes})
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
                if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${inc})
                    continue()  # beside the file, or outside src/
                endif()
                leanline_owner_of(${inc} target)
                if(target STREQUAL "")
                    message(FATAL_ERROR "src/${rel} includes \"${inc}\", which belongs to no module")
                endif()
                if(NOT target STREQUAL module AND NOT target IN_LIST LEANLINE_MODULE_${module}_CLOSURE)
                    message(FATAL_ERROR "src/${rel} includes \"${inc}\" of module '${target}', "
                        "which module '${module}' does not depend on (cmake/modules.cmake: the "
                        "dependencies point one way; move the code or turn the call into an event)")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
