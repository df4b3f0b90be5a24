# Given include paths, moc preprocesses Qt's headers behind every file it reads, about half a
# second each, to learn nothing the compiled code needs: the compiler sees those headers, and Qt
# takes argument types from the metatypes compiled into the output. So every file is read alone,
# the libraries' headers and the tests' sources (each includes its "<name>.moc") alike: automoc
# runs moc_alone, which drops the include paths it is given. A header that names a declaration
# from Qt's headers to moc (Q_INTERFACES) is left out of automoc and wrapped with its target's
# include paths (qt_wrap_cpp ... TARGET).
# Read alone, a Q_OBJECT header or test source may hold no #if on Qt's macros (QT_VERSION,
# QT_CONFIG, Q_OS_*): moc does not see them defined there, and reads the other branch.
get_target_property(KORVATH_QT_MOC Qt6::moc IMPORTED_LOCATION)
if(NOT KORVATH_QT_MOC)
  get_target_property(KORVATH_QT_MOC Qt6::moc LOCATION)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc_alone.in ${CMAKE_BINARY_DIR}/moc_alone @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Gives moc_alone to every target of the tree that runs automoc; called once every target is
# defined. Reading its files alone, a target's moc needs nothing its dependencies build, so it
# does not wait for them (a test program's for the application library, say).
function(korvath_moc_alone_everywhere)
  set(directories ${CMAKE_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
          set_target_properties(${target} PROPERTIES
            AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc_alone AUTOGEN_ORIGIN_DEPENDS OFF)
        endif()
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
  endwhile()
endfunction()
