// Whether the application may end now. Unsaved edits are the only reason to ask, and
// until the code browser keeps any there are none: the answer is to end at once.
#include "Quorvel/App/AppState.h"

namespace quorvel {

bool AppState::confirmQuit()
{
    return true;
}

} // namespace quorvel
