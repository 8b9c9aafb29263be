# orvix_program(TARGET VERSION SOURCES...): a GUI program of the system, linked with
# the core library and stamped with its file version, which GetFileVersionStr reads
# back from the ELF package-metadata note (the VERSIONINFO resource on Windows).
function(orvix_program target version)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE orvix_core)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    ORVIX_VERSION ${version})
  if(UNIX AND NOT APPLE)
    # -Wl, would split the JSON at its commas; -Xlinker passes it whole.
    target_link_options(${target} PRIVATE
      "SHELL:-Xlinker '--package-metadata={\"type\":\"orvix\",\"name\":\"${target}\",\"version\":\"${version}\"}'")
  endif()
endfunction()
