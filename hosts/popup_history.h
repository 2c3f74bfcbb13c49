// nubelo-popup --history [N]: the latest N outcomes of the user's journal
// (20 unless given), newest first, one a line, read through Nubelo.History.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace popup_history {

// Whether the command line asks for the history (its first argument is
// --history or --history=N).
bool Asked(const std::vector<std::wstring>& args);

// Prints the lines through out and returns the exit code: 0 (nothing
// printed when there is no journal), 1 when the journal cannot be read and
// 2 for a bad count; fail gets the one line for stderr. COM must be started.
int Print(const std::vector<std::wstring>& args, const std::function<void(const std::wstring&)>& out,
          const std::function<void(const std::wstring&)>& fail);

}  // namespace popup_history
