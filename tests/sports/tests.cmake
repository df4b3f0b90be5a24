korvath_add_test(sports/fixture_card_test)
korvath_add_test(sports/home_sports_test COST 13)
korvath_add_test(sports/votes_and_predictions_test)
korvath_add_test(sports/match_centre_test)
korvath_add_test(sports/sports_tab_test)
korvath_add_test(sports/sports_page_trickle_test)
# The calendar file is read back with libical.
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
korvath_add_test(sports/schedule_export_test LIBRARIES PkgConfig::LIBICAL)
