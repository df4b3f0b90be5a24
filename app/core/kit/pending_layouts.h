#pragma once

namespace korvath {

// Runs now the layouts that the next frame would run, so that what was just shown, hidden or
// resized stands where it will be drawn: a widget's place is read (to bring it into view, to
// hold it still) only after this. A layout that changes a widget's size asks its parent's
// layout again; the passes catch up with that. Called again while it runs, it does nothing: the
// run under way lays that out too.
void layOutPending();

} // namespace korvath
