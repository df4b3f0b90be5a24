// A loadable library that lacks the application's entry point.
extern "C" int korvath_not_the_entry()
{
    return 0;
}
