#pragma once

class QLayout;

namespace korvath {

// Takes every item out of the layout. Its widgets leave the window at once (hidden, without a
// parent) and are deleted once the current event is done, so that a button whose click rebuilt
// the layout may still finish its own handler.
void emptyLayout(QLayout *layout);

} // namespace korvath
