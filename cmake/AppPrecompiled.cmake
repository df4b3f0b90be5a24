# The programs of a folder that link the application (benchmarks, tools) read its headers through
# the application's precompiled header instead of parsing them again each: their flags are the
# application's, plus definitions of their own that its header does not use.
function(korvath_app_precompiled_header_for directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if("korvath_app_static" IN_LIST libraries)
        target_precompile_headers(${target} REUSE_FROM korvath_app_static)
      endif()
    endif()
  endforeach()
endfunction()
