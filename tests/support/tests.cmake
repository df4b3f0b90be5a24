# Its first case runs out of time on purpose: the program reports that one failure at the line
# that waited, and the cases after it still run and pass.
korvath_add_test(support/await_task_test)
set_tests_properties(support.await_task_test PROPERTIES PASS_REGULAR_EXPRESSION
  "FAIL!  : AwaitTaskTest::waitThatRunsOutFailsItsCase\\(\\) the awaited task did not finish within 50 ms\n *Loc: \\[[^]\n]*/await_task_test\\.cpp\\([0-9]+\\)\\].*PASS   : AwaitTaskTest::nextCaseRuns\\(\\).*PASS   : AwaitTaskTest::taskFailureIsRethrown\\(\\).*PASS   : AwaitTaskTest::waitSeesAChangeWithoutAnEvent\\(\\).*PASS   : AwaitTaskTest::tryWaitsAsWaitUntilDoes\\(\\).*Totals: 6 passed, 1 failed, 0 skipped")

# A program of several classes says how to list a class's test functions: in its own usage, and
# in Qt Test's hint after a test function it does not know, which names the class as well.
add_test(NAME support.test_main.usage COMMAND test_core_net)
set_tests_properties(support.test_main.usage PROPERTIES
  PASS_REGULAR_EXPRESSION "test_core_net <test class> -functions lists the class's test functions\nTest classes:\n  [a-z_]+_test\n")
add_test(NAME support.test_main.hint COMMAND test_core_net photo_memory_test noSuchFunction)
set_tests_properties(support.test_main.hint PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FORCE_STDERR_LOGGING=1"
  PASS_REGULAR_EXPRESSION "test_core_net photo_memory_test -functions\nlists all available test functions")
