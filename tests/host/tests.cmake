korvath_add_test(host/sealed_box_test)
korvath_add_test(host/session_storage_test)
korvath_add_test(host/session_channel_test)
korvath_add_test(host/system_services_test)
korvath_add_test(host/desktop_integration_test)
korvath_add_test(host/host_window_test)
korvath_add_test(host/host_program_test)
add_library(korvath_test_no_entry MODULE host/no_entry_library.cpp)
add_library(korvath_test_echo_entry MODULE host/echo_entry_library.cpp)
# Our own code like the rest: the warnings and, in CI, warnings as errors.
target_link_libraries(korvath_test_no_entry PRIVATE korvath_warnings)
target_link_libraries(korvath_test_echo_entry PRIVATE Qt6::Core korvath_warnings)
add_dependencies(test_host korvath_mobile korvath_test_no_entry korvath_test_echo_entry)
target_compile_definitions(test_host PRIVATE
  KORVATH_PROGRAM_FILE="$<TARGET_FILE:korvath_mobile>" KORVATH_NO_ENTRY_LIBRARY="$<TARGET_FILE:korvath_test_no_entry>"
  KORVATH_ECHO_ENTRY_LIBRARY="$<TARGET_FILE:korvath_test_echo_entry>")
