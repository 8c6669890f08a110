#pragma once
// The calculation chain part (calcChain.xml): the order in which the program last calculated the
// formula cells. An entry for a cell that no longer holds a formula makes the program report the
// file as damaged, so a write that removes formulas removes their entries too.
#include "platform/workbook/CellReference.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The chain without the entries of `removed` (cells by sheetId); nothing when no entry is left,
// since a chain must hold at least one cell (the part is then dropped).
std::optional<std::string> withoutCalcChainCells(std::string_view xml,
                                                 const std::map<std::string, std::vector<CellPosition>>& removed,
                                                 const std::string& where);

} // namespace platform
