# Given include paths, moc preprocesses Qt's headers behind every header it reads, about half a
# second each, to learn nothing the compiled code needs: the compiler sees those headers, and Qt
# takes argument types from the metatypes compiled into the output. The libraries' own headers
# are read alone. A header that names a declaration from Qt's headers to moc (Q_INTERFACES) is
# left out of automoc and wrapped with its target's include paths (qt_wrap_cpp ... TARGET).
get_target_property(KORVATH_QT_MOC Qt6::moc IMPORTED_LOCATION)
if(NOT KORVATH_QT_MOC)
  get_target_property(KORVATH_QT_MOC Qt6::moc LOCATION)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc_alone.in ${CMAKE_BINARY_DIR}/moc_alone @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(korvath_moc_alone)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc_alone)
endfunction()
