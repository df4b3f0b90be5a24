add_library(korvath_warnings INTERFACE)
target_compile_options(korvath_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# CI refuses a warning in the project's own code.
option(KORVATH_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)
if(KORVATH_WARNINGS_AS_ERRORS)
  target_compile_options(korvath_warnings INTERFACE -Werror)
endif()
target_compile_definitions(korvath_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)
