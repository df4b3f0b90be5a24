korvath_add_test(shell/portal_shell_test)
korvath_add_test(shell/shell_desktop_test COST 13)
korvath_add_test(shell/keyboard_walk_test COST 15)
korvath_add_test(shell/leaving_edits_test)
korvath_add_test(shell/pages_fit_test COST 11)
korvath_add_test(shell/row_labels_test)
korvath_add_test(shell/start_up_test)
# It checks the allocator as the client runs it, whatever the environment tunes.
set_tests_properties(shell.start_up_test PROPERTIES ENVIRONMENT_MODIFICATION GLIBC_TUNABLES=unset:)
korvath_add_test(shell/self_sized_text_test)
korvath_add_test(shell/home_walk_test)
korvath_add_test(shell/keyboard_reach_test)
korvath_add_test(shell/press_sweep_test COST 20 PARTS
  signed_out_home "signedOutHome"
  signed_out_tabs "signedOutTabs"
  signed_out_lists "signedOutLists"
  signed_out_account "signedOutAccount"
  reader_and_shareholder "readerAndShareholder"
  staff_and_clerk "staffAndClerk"
  console_first "consoleFirst"
  console_second "consoleSecond"
  console_third "consoleThird"
  console_fourth "consoleFourth"
  console_fifth "consoleFifth"
  dialogs "dialogs")
korvath_add_test(shell/going_with_the_focus_test)
korvath_add_test(shell/one_focus_mark_test)
korvath_add_test(shell/multi_line_paste_test)
korvath_add_test(shell/single_line_entry_test)
korvath_add_test(shell/answers_in_view_test)
korvath_add_test(shell/place_after_press_test)
korvath_add_test(shell/place_after_a_rebuild_test)
korvath_add_test(shell/place_after_an_answer_test PARTS
  posts "aPostsQuestionKeepsItsRow"
  releases_and_versions "aReleaseTurnedKeepsItsRow aCheckForAVersionKeepsItsButton"
  emptied_lists "anEmptiedListGivesTheNearestControl"
  vote "aVoteGoesBackWhereTheUserWas")
korvath_add_test(shell/place_across_pages_test PARTS
  accounts "anAccountSignedInStartsAtItsTop aFrameChosenGivesBackTheProfilesControl"
  pages_closed "aPageThatClosesItselfGivesBackItsOpener"
  stories "aStoryKeepsItsRecordWhenOneComesAbove")
korvath_add_test(shell/first_place_on_a_page_test PARTS
  readers_pages "aReadersPageStartsAtItsFirstControl"
  console_pages "aConsolePageStartsAtItsFirstControl"
  drawer_entries "aDrawerEntryStartsAtItsPagesFirstControl")
korvath_add_test(shell/what_a_press_opens_test)
korvath_add_test(shell/answers_by_the_press_test)
korvath_add_test(shell/page_keys_test)
korvath_add_test(shell/return_presses_test)
