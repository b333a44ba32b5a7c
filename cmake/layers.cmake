# One object library per subsystem. Each sees, under its include root, only
# the source folders of the subsystems it may call, so an include across the
# layering fails to compile instead of passing review by luck.
#
# varnok_layer(<name> USES <subsystem>... [LINKS <target>...])
#   <name> is a folder of src/; the library is varnok_<name>. Layers with no
#   sources yet are skipped; VARNOK_LAYERS lists the ones made.
set(VARNOK_LAYERS "" CACHE INTERNAL "")

function(varnok_layer name)
  cmake_parse_arguments(L "" "" "USES;LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${name}/*.c ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()

  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir ${name} ${L_USES})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()

  set(target varnok_${name})
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PRIVATE ${root}
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/generated)
  target_compile_definitions(${target} PRIVATE VARNOK_BUILDING)
  foreach(dep ${L_USES})
    if(TARGET varnok_${dep})
      target_link_libraries(${target} PRIVATE varnok_${dep})
    endif()
  endforeach()
  if(L_LINKS)
    target_link_libraries(${target} PUBLIC ${L_LINKS})
  endif()
  set(VARNOK_LAYERS ${VARNOK_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
