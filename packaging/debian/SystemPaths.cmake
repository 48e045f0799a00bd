# Run by CPack on the staged packages before it builds them. Installed with the /usr prefix,
# configuration belongs in /etc, not in /usr/etc (as GNUInstallDirs has it for that prefix);
# installs into any other prefix keep their etc/ below it.
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT prefix STREQUAL "/usr")
  return()
endif()
# One staging folder per component, or a single one without components.
file(GLOB staged_etc LIST_DIRECTORIES true
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/etc" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/etc")
foreach(from IN LISTS staged_etc)
  get_filename_component(usr "${from}" DIRECTORY)
  get_filename_component(root "${usr}" DIRECTORY)
  if(EXISTS "${root}/etc")
    message(FATAL_ERROR "both ${root}/etc and ${from} are staged")
  endif()
  file(RENAME "${from}" "${root}/etc")
endforeach()
