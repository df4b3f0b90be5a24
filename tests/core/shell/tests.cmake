korvath_add_test(core/shell/portal_shell_test)
