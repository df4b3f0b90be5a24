korvath_add_test(shell/portal_shell_test)
korvath_add_test(shell/shell_desktop_test)
korvath_add_test(shell/leaving_edits_test)
korvath_add_test(shell/pages_fit_test TIMEOUT 600 COST 25 PARTS
  console "consolePagesFit"
  console_larger "consolePagesFitLargerText"
  shell "shellPagesFit")
korvath_add_test(shell/row_labels_test)
