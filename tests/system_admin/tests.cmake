korvath_add_test(system_admin/settings_test COST 17
  SOURCES ${KORVATH_TESTS_DIR}/system_admin/settings_sections_test.cpp ${KORVATH_TESTS_DIR}/system_admin/settings_pages_test.cpp)
korvath_add_test(system_admin/security_editors_test COST 8)
korvath_add_test(system_admin/security_lists_test COST 25)
korvath_add_test(system_admin/security_list_focus_test COST 3)
