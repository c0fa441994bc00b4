#pragma once

namespace tavlin {

// Gives the shell every screen of this build (see installScreenFactories). The program, the
// tests and the tour call it once, before the first screen opens.
void installScreens();

} // namespace tavlin
