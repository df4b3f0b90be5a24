#pragma once

class QWidget;

namespace korvath {

class TextBlock;

// A field's message line: small, in the error colour, hidden until it has something to say. The
// one look of what a field says under itself, in the kit's fields and every form's own.
TextBlock *fieldMessageLine(QWidget *parent = nullptr);

} // namespace korvath
