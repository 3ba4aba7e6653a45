// The version screen: the landscape logo, the product and edition, the author
// line and the maker's notice, and the button "了 解" that closes it. It opens
// over the help window from the help menu.
#pragma once

#include "help/cellbox.h"

struct InputState;

// 20, 5, 40 wide, 16 high at program start; a drag by the top border moves it.
extern CellBox versionRect;

// Modal: only RETURN or a click inside the button closes it. 0.
int showVersion(InputState& state);
