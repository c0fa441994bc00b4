#pragma once

class QWidget;

namespace tavlin {

// The body of a screen that has no content yet: one line saying it is being built.
QWidget *buildUnderConstructionBody();

} // namespace tavlin
