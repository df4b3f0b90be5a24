# Its first case runs out of time on purpose: the program reports that one failure, and the
# cases after it still run and pass.
korvath_add_test(support/await_task_test)
set_tests_properties(support.await_task_test PROPERTIES PASS_REGULAR_EXPRESSION
  "FAIL!  : AwaitTaskTest::waitThatRunsOutFailsItsCase\\(\\) the awaited task did not finish within 50 ms.*PASS   : AwaitTaskTest::nextCaseRuns\\(\\).*PASS   : AwaitTaskTest::taskFailureIsRethrown\\(\\).*PASS   : AwaitTaskTest::waitSeesAChangeWithoutAnEvent\\(\\).*Totals: 5 passed, 1 failed, 0 skipped")
