korvath_add_test(corporate/members/shareholder_area_test COST 15)
