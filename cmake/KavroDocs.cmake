# Compressed documents for the install tree: man pages made by help2man, and
# other files gzipped as Debian wants them.
find_program(KAVRO_GZIP gzip REQUIRED)
find_program(KAVRO_HELP2MAN help2man)
find_program(KAVRO_AWK NAMES awk mawk gawk)
# help2man runs the programs, which a cross build cannot.
if(KAVRO_HELP2MAN AND KAVRO_AWK AND NOT CMAKE_CROSSCOMPILING)
  set(KAVRO_MAN_PAGES ON)
else()
  set(KAVRO_MAN_PAGES OFF)
endif()

# Adds the rule that makes FILE.gz next to FILE: best compression, and no
# name or time stamp inside, so that the same FILE gives the same bytes.
function(kavro_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${KAVRO_GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
endfunction()

# Installs man1/NAME.1.gz for the program TARGET, made by help2man from its
# --help and --version, with SUMMARY as the man page's NAME line; the
# program runs without a display. packaging/man/NAME.h2m and
# packaging/man/files.h2m add sections, nest_lists.awk indents what
# help2man reads flat (a command's options, an option's list) and
# finish_page.awk keeps values whole where lines break.
function(kavro_man_page target summary)
  if(NOT KAVRO_MAN_PAGES)
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  set(man ${PROJECT_SOURCE_DIR}/packaging/man)
  set(sections ${man}/${name}.h2m ${man}/files.h2m)
  set(flat ${CMAKE_CURRENT_BINARY_DIR}/${name}.flat.1)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  list(TRANSFORM sections PREPEND --include= OUTPUT_VARIABLE includes)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
      ${KAVRO_HELP2MAN} --no-info --section=1 --name=${summary} ${includes} --output=${flat}
      $<TARGET_FILE:${target}>
    COMMAND ${KAVRO_AWK} -f ${man}/nest_lists.awk ${flat} | ${KAVRO_AWK} -f ${man}/finish_page.awk > ${page}
    DEPENDS ${target} ${sections} ${man}/nest_lists.awk ${man}/finish_page.awk
    VERBATIM)
  kavro_gzip(${page})
  add_custom_target(${target}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
