if(TARGET korvath_layering)
  korvath_add_test(tools/check_layering_test LIBRARIES korvath_layering)
  # The command itself, on a table with a circle: it refuses the table, whatever the tree holds.
  add_test(NAME lint.layering.refuses_cycle
           COMMAND check_layering ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/cyclic_layering.txt ${CMAKE_SOURCE_DIR})
  set_tests_properties(lint.layering.refuses_cycle PROPERTIES
    PASS_REGULAR_EXPRESSION "goes round in a circle: news -> sports -> news")
endif()
