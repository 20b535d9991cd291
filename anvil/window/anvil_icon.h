// The window's icon: an anvil drawn in code, the same picture as anvil.svg beside it.
#pragma once

#include <QIcon>

namespace anvil {
QIcon AnvilIcon();
}
