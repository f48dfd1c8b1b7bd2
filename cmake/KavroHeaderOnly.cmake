# Finds PACKAGE, a header-only library, as TARGET. A cross build takes the
# host's headers alone (the folder of HEADER, under /usr/include), through a
# folder that holds nothing else: never the host's /usr/include. Further
# arguments (a version) go to find_package.
function(kavro_header_only package target header)
  if(CMAKE_CROSSCOMPILING)
    find_path(KAVRO_${package}_HEADERS ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    get_filename_component(folder ${header} DIRECTORY)
    set(root ${PROJECT_BINARY_DIR}/${package})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${KAVRO_${package}_HEADERS}/${folder} ${root}/${folder} SYMBOLIC COPY_ON_ERROR)
    endif()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} INTERFACE ${root})
  else()
    find_package(${package} ${ARGN} REQUIRED)
  endif()
endfunction()
