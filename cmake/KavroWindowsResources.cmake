# kavro_windows_resources(TARGET DESCRIPTION): gives a Windows program the
# resources every program of ours carries (resources/program_resources.rc.in):
# the icon, the version information with DESCRIPTION, and the manifest.
function(kavro_windows_resources target description)
  get_target_property(KAVRO_PROGRAM ${target} OUTPUT_NAME)
  set(KAVRO_FILE_DESCRIPTION "${description}")
  set(KAVRO_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${KAVRO_PROGRAM}_resources)
  set(KAVRO_MANIFEST ${generated}.manifest)
  configure_file(${KAVRO_RESOURCES}/program.manifest.in ${KAVRO_MANIFEST} @ONLY)
  configure_file(${KAVRO_RESOURCES}/program_resources.rc.in ${generated}.rc @ONLY)
  target_sources(${target} PRIVATE ${generated}.rc)
  target_include_directories(${target} PRIVATE ${KAVRO_RESOURCES})
  # windres reads the pictures named in the script; CMake does not see them.
  set_property(SOURCE ${generated}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${KAVRO_RESOURCES}/application_icon.ico ${KAVRO_MANIFEST})
endfunction()
