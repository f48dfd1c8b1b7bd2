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
