# A semicolon in an expected output is written "\\;": a bare one would split the pattern into a
# list of patterns, any one of which would pass.
if(TARGET korvath_layering)
  korvath_add_test(tools/check_layering_test LIBRARIES korvath_layering)
  # The command itself, on a table with a circle: it refuses the table, whatever the tree holds.
  add_test(NAME lint.layering.refuses_cycle
           COMMAND check_layering ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/cyclic_layering.txt ${CMAKE_SOURCE_DIR})
  set_tests_properties(lint.layering.refuses_cycle PROPERTIES
    PASS_REGULAR_EXPRESSION "goes round in a circle: news -> sports -> news")
  # A tree whose only crossing is an angle-bracket include: it is refused like a quoted one.
  add_test(NAME lint.layering.refuses_angle_include
           COMMAND check_layering ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/angle_include/layering.txt
                   ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/angle_include)
  set_tests_properties(lint.layering.refuses_angle_include PROPERTIES
    PASS_REGULAR_EXPRESSION "app/sports/more.cpp:3: includes \"news/page.h\": sports may not use news")
endif()

if(TARGET korvath_await_lint)
  korvath_add_test(tools/check_awaits_test LIBRARIES korvath_await_lint)
  # The command itself, on a file awaiting inside a multi-line condition: it refuses it. The
  # fixture's name keeps it out of the tree's own check.
  add_test(NAME lint.awaits_in_conditions.refuses_one
           COMMAND check_awaits ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures await_in_condition.txt)
  set_tests_properties(lint.awaits_in_conditions.refuses_one PROPERTIES
    PASS_REGULAR_EXPRESSION "^await_in_condition\\.txt:9: co_await inside an if condition\\; await into a value first\n$")
  # The braced temporaries' check, on a file that builds its options inside the await (refused,
  # on the brace's line) and on the same file with them named first (passed).
  add_test(NAME lint.braced_temporaries_in_awaits.refuses_one
           COMMAND check_awaits --braced-temporaries ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures
                   braced_temporary_in_await.txt)
  set_tests_properties(lint.braced_temporaries_in_awaits.refuses_one PROPERTIES
    PASS_REGULAR_EXPRESSION
    "^braced_temporary_in_await\\.txt:9: braced temporary inside a co_await expression\\; name it before the await\n$")
  add_test(NAME lint.braced_temporaries_in_awaits.passes_named
           COMMAND check_awaits --braced-temporaries ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures
                   braced_temporary_named.txt)
endif()

if(TARGET korvath_catch_lint)
  korvath_add_test(tools/check_catches_test LIBRARIES korvath_catch_lint)
  # The command itself, on a read whose failure shows under whatever account is signed in by
  # then: it refuses the catch, naming the guard its success path asks.
  add_test(NAME lint.catch_guards.refuses_one
           COMMAND check_catches ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures catch_without_guard.txt)
  set_tests_properties(lint.catch_guards.refuses_one PROPERTIES
    PASS_REGULAR_EXPRESSION
    "^catch_without_guard\\.txt:11: the catch path asks no account guard\\; its success path asks m_account->holds\\(owner\\)\n$")
endif()

if(TARGET korvath_endpoint_lint)
  korvath_add_test(tools/check_endpoints_test LIBRARIES korvath_endpoint_lint)
  # The command itself, on a small tree: an action built in pieces, the prefix out of its place
  # and an action described twice, each with its file and line.
  add_test(NAME lint.endpoints_once.refuses_pieces
           COMMAND check_endpoints ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/endpoint_pieces app/core/net/endpoint.cpp)
  set_tests_properties(lint.endpoints_once.refuses_pieces PROPERTIES
    PASS_REGULAR_EXPRESSION "^app/news/news_page\\.cpp:4: an action built in pieces: \"Post/\" \"GetPostList\"\n\
app/news/news_page\\.cpp:6: the API's prefix, written once in app/core/net/endpoint\\.cpp alone: \"/api/v1\\.0/\"\n\
app/sports/sports_endpoints\\.h:3: \"Post/GetPostList\" is described again \\(first at app/news/news_endpoints\\.h:3\\)\n$")
  # The disguises of an action, one a line, each refused on its line; the keys and the label
  # that only share an area's name pass.
  add_test(NAME lint.endpoints_once.refuses_disguises
           COMMAND check_endpoints ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/endpoint_disguises app/core/net/endpoint.cpp)
  set_tests_properties(lint.endpoints_once.refuses_disguises PROPERTIES
    PASS_REGULAR_EXPRESSION "^app/news/news_page\\.cpp:4: an area's name joined into a path: \"Post\"\n\
app/news/news_page\\.cpp:5: an area's name joined into a path: \"Post\"\n\
app/news/news_page\\.cpp:6: an area's name joined into a path: \"Post\"\n\
app/news/news_page\\.cpp:7: an area's name joined into a path: \"Post\"\n\
app/news/news_page\\.cpp:8: an action written in place of its endpoint: \"post/getPostList\"\n\
app/news/news_page\\.cpp:9: an action written in place of its endpoint: \"Post\\\\x2FGetPostList\"\n\
app/news/news_page\\.cpp:10: an action written in place of its endpoint: \"Post\\\\057GetPostList\"\n\
app/news/news_page\\.cpp:11: an area's name joined into a path: \"Post\"\n\
app/news/news_page\\.cpp:12: an area's name joined into a path: \"post\"\n\
app/news/news_page\\.cpp:15: an action built in pieces: \"Po\" \\+ \"st/\"\n\
app/news/news_page\\.cpp:16: an action built in pieces: \"Po\" \\+ 's' \\+ \"t/GetPostList\"\n$")
endif()

if(TARGET korvath_text_input_lint)
  korvath_add_test(tools/check_text_inputs_test LIBRARIES korvath_text_input_lint)
  # The command itself, on a small tree: a bare input made, one held, one derived from, each with
  # its file and line; the guard's header derives from them and passes.
  add_test(NAME lint.guarded_text_inputs.refuses_bare
           COMMAND check_text_inputs ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/bare_text_inputs
                   app/core/kit/paste_guard.h app)
  set_tests_properties(lint.guarded_text_inputs.refuses_bare PROPERTIES
    PASS_REGULAR_EXPRESSION "^app/news/comment_box\\.cpp:6: a bare QPlainTextEdit made with new\\; use GuardedPlainTextEdit, which guards what is pasted or dropped into it\n\
app/news/comment_box\\.h:9: a bare QTextEdit held by value\\; use GuardedTextEdit, which guards what is pasted or dropped into it\n\
app/news/comment_box\\.h:12: a bare QTextBrowser derived from\\; use a read-only GuardedTextEdit, which guards what is pasted or dropped into it\n$")
endif()

if(TARGET korvath_number_cast_lint)
  korvath_add_test(tools/check_number_casts_test LIBRARIES korvath_number_cast_lint)
  # The command itself, on a small tree: a cast of a double named from toDouble() is refused at
  # its line; the reader's read passes.
  add_test(NAME lint.number_casts.refuses_one
           COMMAND check_number_casts ${CMAKE_CURRENT_SOURCE_DIR}/tools/fixtures/number_casts
                   app/core/text/json_values.cpp -- app)
  set_tests_properties(lint.number_casts.refuses_one PROPERTIES
    PASS_REGULAR_EXPRESSION "^app/news/video_page\\.cpp:5: int of a double from whole\\; read the number with a bounded reader \\(jsonIntegerPartWithin and its kin\\)\n$")
endif()
