# Its first case runs out of time on purpose: the program reports that one failure at the line
# that waited, and the cases after it still run and pass.
korvath_add_test(support/await_task_test)
set_tests_properties(support.await_task_test PROPERTIES PASS_REGULAR_EXPRESSION
  "FAIL!  : AwaitTaskTest::waitThatRunsOutFailsItsCase\\(\\) the awaited task did not finish within 50 ms\n *Loc: \\[[^]\n]*/await_task_test\\.cpp\\([0-9]+\\)\\].*PASS   : AwaitTaskTest::nextCaseRuns\\(\\).*PASS   : AwaitTaskTest::taskFailureIsRethrown\\(\\).*PASS   : AwaitTaskTest::waitSeesAChangeWithoutAnEvent\\(\\).*PASS   : AwaitTaskTest::waitDeliversWhatWasPostedBeforeItHeld\\(\\).*PASS   : AwaitTaskTest::tryWaitsAsWaitUntilDoes\\(\\).*Totals: 7 passed, 1 failed, 0 skipped")

# With a cap of half a second, each of five rows whose wait never holds fails at that wait, alone,
# with its message, and the functions after them run: Qt Test's limit on a test function agrees
# with the cap.
korvath_add_test(support/wait_cap_test)
set_tests_properties(support.wait_cap_test PROPERTIES
  ENVIRONMENT_MODIFICATION KORVATH_TEST_WAIT_CAP_MS=set:500
  PASS_REGULAR_EXPRESSION "FAIL!  : WaitCapTest::rowsFailAlone\\(first\\) '[^\n]*' returned FALSE\\. \\(the first row's answer never came\\)\n *Loc: \\[[^]\n]*/wait_cap_test\\.cpp\\([0-9]+\\)\\]\n\
FAIL!  : WaitCapTest::rowsFailAlone\\(second\\) '[^\n]*' returned FALSE\\. \\(the second row's answer never came\\)\n *Loc: \\[[^]\n]*/wait_cap_test\\.cpp\\([0-9]+\\)\\]\n\
FAIL!  : WaitCapTest::rowsFailAlone\\(third\\) '[^\n]*' returned FALSE\\. \\(the third row's answer never came\\)\n *Loc: \\[[^]\n]*/wait_cap_test\\.cpp\\([0-9]+\\)\\]\n\
FAIL!  : WaitCapTest::rowsFailAlone\\(fourth\\) '[^\n]*' returned FALSE\\. \\(the fourth row's answer never came\\)\n *Loc: \\[[^]\n]*/wait_cap_test\\.cpp\\([0-9]+\\)\\]\n\
FAIL!  : WaitCapTest::rowsFailAlone\\(fifth\\) '[^\n]*' returned FALSE\\. \\(the fifth row's answer never came\\)\n *Loc: \\[[^]\n]*/wait_cap_test\\.cpp\\([0-9]+\\)\\]\n\
PASS   : WaitCapTest::everyRowRan\\(\\)\n.*Totals: [0-9]+ passed, 5 failed, 0 skipped")

# Four functions throw past their end on purpose, in themselves, through a task they await and
# from an event handler while they wait: each fails saying what was thrown (the awaited one at the
# line that waited), and the functions after them run and pass.
korvath_add_test(support/escape_guard_test)
set_tests_properties(support.escape_guard_test PROPERTIES PASS_REGULAR_EXPRESSION
  "FAIL!  : EscapeGuardTest::thrownPastItsEnd\\(\\) thrown past the test function: std::runtime_error: thrown on purpose\n\
.*PASS   : EscapeGuardTest::nextFunctionRuns\\(\\)\n\
FAIL!  : EscapeGuardTest::taskExceptionFailsAtItsWait\\(\\) thrown by the task awaited here, past the test function: std::runtime_error: refused\n\
 *Loc: \\[[^]\n]*/escape_guard_test\\.cpp\\([0-9]+\\)\\]\n\
FAIL!  : EscapeGuardTest::handlerExceptionEndsTheWait\\(\\) thrown from the handling of MetaCall by QObject \"handler\": std::logic_error: thrown by a handler\n\
.*PASS   : EscapeGuardTest::waitEndedAtTheFailure\\(\\)\n\
FAIL!  : EscapeGuardTest::rowThrows\\(throws\\) thrown past the test function: int\n\
.*PASS   : EscapeGuardTest::rowThrows\\(passes\\)\n\
.*Totals: 5 passed, 4 failed, 0 skipped")

korvath_add_test(support/place_checks_test)
korvath_add_test(support/focus_landing_test)

# Every program runs in a home of its own (test_main.cpp): runs started again in one home, one
# after the other or two at once, find nothing of each other and leave nothing in it.
korvath_add_test(support/own_home_test)

# The home no longer tells the suite's throw-away keyring from a user's own: a test that writes
# into a keyring knows it by the bus scripts/with-keyring names, and on any other refuses at once.
add_test(NAME support.keyring_refused_elsewhere COMMAND test_core_state native_biometric_token_store_test)
set_tests_properties(support.keyring_refused_elsewhere PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVATH_THROWAWAY_KEYRING_BUS=unix:path=/elsewhere"
  PASS_REGULAR_EXPRESSION "FAIL!  : NativeBiometricTokenStoreTest::initTestCase\\(\\) needs the private D-Bus session and keyring of scripts/test")

# With the undefined-behaviour checks, a member call on a widget whose destructor has begun ends
# the program at once, with the report naming it and the calls that led there.
if(KORVATH_SANITIZE MATCHES "undefined")
  korvath_add_test(support/undefined_behaviour_test)
  set_tests_properties(support.undefined_behaviour_test PROPERTIES
    PASS_REGULAR_EXPRESSION "undefined_behaviour_test\\.cpp:[0-9]+:[0-9]+: runtime error: member call on address 0x[0-9a-f]+ which does not point to an object of type '[^']*CountingPanel'\n.*note: object is of type 'QWidget'\n.*#0 0x[0-9a-f]+ in "
    FAIL_REGULAR_EXPRESSION "Totals:")
endif()

# A tree that expects assertions (CI's, the sanitised one) has them: a failed one is reported.
if(KORVATH_EXPECT_ASSERTIONS)
  korvath_add_test(support/assertions_test)
  set_tests_properties(support.assertions_test PROPERTIES
    PASS_REGULAR_EXPRESSION "ASSERT failure in assertions: \"compiled in\", file [^\n]*assertions_test\\.cpp"
    FAIL_REGULAR_EXPRESSION "compiled out of this tree")
endif()

# A program of several classes says how to list a class's test functions: in its own usage, and
# in Qt Test's hint after a test function it does not know, which names the class as well.
add_test(NAME support.test_main.usage COMMAND test_core_net)
set_tests_properties(support.test_main.usage PROPERTIES
  PASS_REGULAR_EXPRESSION "test_core_net <test class> -functions lists the class's test functions\nTest classes:\n  [a-z_]+_test\n")
add_test(NAME support.test_main.hint COMMAND test_core_net photo_memory_test noSuchFunction)
set_tests_properties(support.test_main.hint PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1"
  PASS_REGULAR_EXPRESSION "test_core_net photo_memory_test -functions\nlists all available test functions")

# A class run by hand, without what CTest sets, gives itself the same: with motion reduced the
# shell's start-up cover lifts and the class passes; with no platform named and no display it
# runs offscreen.
add_test(NAME support.test_main.by_hand COMMAND test_shell multi_line_paste_test)
set_tests_properties(support.test_main.by_hand PROPERTIES TIMEOUT 600 ENVIRONMENT_MODIFICATION
  "KORVATH_REDUCE_MOTION=unset:;QT_FORCE_STDERR_LOGGING=unset:;KORVATH_TEST_TIME_LIMIT_S=unset:")
add_test(NAME support.test_main.by_hand_without_display COMMAND test_support place_checks_test)
set_tests_properties(support.test_main.by_hand_without_display PROPERTIES TIMEOUT 600 ENVIRONMENT_MODIFICATION
  "QT_QPA_PLATFORM=unset:;DISPLAY=unset:;WAYLAND_DISPLAY=unset:;KORVATH_REDUCE_MOTION=unset:")

# The tests wait with KORVATH_TRY_*, never Qt's QTRY_*, which give up after five seconds.
add_test(NAME lint.test_waits
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DFILES=tests/*.cpp tests/*.h bench/*.cpp bench/*.h tools/*.cpp tools/*.h"
          -P ${KORVATH_TESTS_DIR}/support/check_test_waits.cmake)
# On a file with Qt's waits, one a line or two: each refused at its line; a comment that names
# them and our own waits pass.
add_test(NAME lint.test_waits.refuses_qt_waits
  COMMAND ${CMAKE_COMMAND} -DROOT=${KORVATH_TESTS_DIR}/tools/fixtures/qt_waits -DFILES=*.txt
          -P ${KORVATH_TESTS_DIR}/support/check_test_waits.cmake)
set_tests_properties(lint.test_waits.refuses_qt_waits PROPERTIES PASS_REGULAR_EXPRESSION
  "^waits\\.txt:5: QTRY_VERIFY gives up long before only a hang would: wait with KORVATH_TRY_VERIFY\n\
waits\\.txt:7: QTRY_COMPARE_WITH_TIMEOUT gives up long before only a hang would: wait with KORVATH_TRY_COMPARE\n\
waits\\.txt:9: QTRY_VERIFY2 gives up long before only a hang would: wait with KORVATH_TRY_VERIFY2\n")
