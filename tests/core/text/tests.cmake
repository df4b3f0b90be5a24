korvath_add_test(core/text/persian_format_test)
korvath_add_test(core/text/account_form_values_test)
korvath_add_test(core/text/ordered_json_test)
korvath_add_test(core/text/display_text_test)
