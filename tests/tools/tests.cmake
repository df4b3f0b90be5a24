if(TARGET korvath_layering)
  korvath_add_test(tools/check_layering_test LIBRARIES korvath_layering)
endif()
