// Chisel's icon, drawn: a chip of machine code with a chisel splitting off a line of text. The same
// picture as chisel.svg, which the desktop entry uses.
#pragma once

#include <QIcon>

namespace chisel::window {

QIcon ChiselIcon();

}  // namespace chisel::window
