korvath_add_test(core/shell/portal_shell_test)
korvath_add_test(core/shell/shell_desktop_test)
korvath_add_test(core/shell/pages_fit_test TIMEOUT 600)
