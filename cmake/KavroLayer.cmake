# Each layer is a target whose sources reach the layer's own headers as
# "<folder>/name.h" through an include root that holds that folder alone, a
# link into the source tree. Other layers' headers are found only through
# the include roots of the targets a layer links, so an include that the
# layering does not allow fails to compile.
function(kavro_layer_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The include root of a target that holds some of a folder's headers, the
# folder's other headers and its subfolders being other targets': a folder
# in the root with a link to each header named.
function(kavro_layer_include_files target folder)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  # A link to the whole folder, left by a build tree of an earlier layout.
  if(IS_SYMLINK ${root}/${folder})
    file(REMOVE ${root}/${folder})
  endif()
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${root}/${folder}/${header})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
